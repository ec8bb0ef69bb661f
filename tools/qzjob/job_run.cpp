// The run of one job file: machine set-up, then the documents through the
// GDI front end of the host.
#include "job_run.h"

#include "page_image.h"

#include "platform/host.h"
#include "platform/host_frontend.h"
#include "platform/host_modules.h"
#include "platform/host_spooler.h"
#include "platform/host_text.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ddiui.h"
#include "platform/spool.h"
#include "settings/devmode.h"
#include "settings/font_records.h"
#include "settings/registration.h"
#include "machine.h"
#include "stored_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qzjob {
namespace {

// Runs a parsed job in two stages: under a set-up lock it prepares or finds the printer and writes
// its stored data, then it loads the driver into a GDI front end and replays the job's actions in
// file order. A step that fails returns false with a text saying why, and the run stops there. The
// spool job ids gathered at StartDoc are what the later functions take to read, check, stream and
// release the output, so ReleaseJobs belongs last. CallFailed reads the last error itself, so it
// has to come before another call can replace that code.
std::string CallFailed(const char* call) {
  return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

bool WriteRegistryValues(const JobFile& job, std::string& failure) {
  // A job without registry values does not open the printer here, so it needs no administer access
  // for this step.
  if (job.registry.empty()) return true;
  // SetPrinterDataW needs a handle opened with administer access, which has to be asked for in the
  // defaults.
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)job.printer.c_str(), &h, &defaults)) {
    failure = CallFailed("OpenPrinterW");
    return false;
  }
  for (const RegistryValue& v : job.registry) {
    DWORD value = v.value;
    // The call returns its error code instead of leaving it in the last error, so the text is
    // built from rc and not by CallFailed.
    DWORD rc = SetPrinterDataW(h, (LPWSTR)v.name.c_str(), REG_DWORD, (LPBYTE)&value, sizeof value);
    if (rc != ERROR_SUCCESS) {
      failure = "SetPrinterDataW failed (error " + std::to_string(rc) + ")";
      // Values written before the failing one stay stored; nothing is rolled back.
      ClosePrinter(h);
      return false;
    }
  }
  ClosePrinter(h);
  return true;
}

// The job's registered fonts, as the user interface stores them: the records
// in "CreateFont Data", their count and the driver version in "CreateFont Number".
bool WriteRegisteredFonts(const JobFile& job, std::string& failure) {
  if (job.fonts.empty()) return true;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)job.printer.c_str(), &h, &defaults)) {
    failure = CallFailed("OpenPrinterW");
    return false;
  }
  // Three 16-bit words, 6 bytes in all: with two fonts they are 2, the driver version and 0. The
  // count has 16 bits, so it can express at most 65535 records.
  const uint16_t number[3] = {(uint16_t)job.fonts.size(), GetDriverVersion(), 0};
  // The records go out as one block of raw bytes, which makes the memory layout of FontRecord the
  // stored format.
  DWORD rc = SetPrinterDataW(h, (LPWSTR)u"CreateFont Data", REG_BINARY, (LPBYTE)job.fonts.data(),
                             (DWORD)(job.fonts.size() * sizeof(FontRecord)));
  // The count follows only when the records are in, so a failed first write does not leave a new
  // count beside old records.
  if (rc == ERROR_SUCCESS) {
    rc = SetPrinterDataW(h, (LPWSTR)u"CreateFont Number", REG_BINARY, (LPBYTE)number, sizeof number);
  }
  // rc already holds the outcome of both writes, so one close serves success and failure.
  ClosePrinter(h);
  if (rc != ERROR_SUCCESS) {
    failure = "SetPrinterDataW failed (error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

// A printer someone else installed: it must be there, on a driver of its own.
bool FindInstalledPrinter(const std::u16string& printer, std::string& failure) {
  HANDLE h = nullptr;
  if (!OpenPrinterW((LPWSTR)printer.c_str(), &h, nullptr)) {
    // Read at once, because building the text below runs other code that could replace the last
    // error.
    DWORD error = GetLastError();
    failure =
        "no printer \"" + Utf16ToUtf8(printer) + "\" is installed on the root (error " + std::to_string(error) + ")";
    return false;
  }
  ClosePrinter(h);
  return true;
}

// The printer's settings as an application gets them, then the job's fields.
bool BuildDevMode(const JobFile& job, DriverDevMode& devmode, std::string& failure) {
  LPWSTR name = (LPWSTR)job.printer.c_str();
  HANDLE h = nullptr;
  if (!OpenPrinterW(name, &h, nullptr)) {
    failure = CallFailed("OpenPrinterW");
    return false;
  }
  // Without buffers and with mode 0 the call only returns the number of bytes the driver needs for
  // its DEVMODE; a negative value is a failure.
  LONG size = DocumentPropertiesW(nullptr, h, name, nullptr, nullptr, 0);
  // The size must equal DriverDevMode exactly, because the second call fills a record of fixed
  // size and is given no length to stop at. The && keeps the fill from running on a mismatch.
  bool ok = size == (LONG)sizeof(DriverDevMode) &&
            DocumentPropertiesW(nullptr, h, name, &devmode.dm, nullptr, DM_OUT_BUFFER) == IDOK;
  ClosePrinter(h);
  if (!ok) {
    // A positive size that differs is an answer and not a failed call, so the text names the size.
    // A zero or negative size, or a failed fill, is reported with the last error.
    failure = size != (LONG)sizeof(DriverDevMode) && size > 0
                  ? "DocumentPropertiesW gives a DEVMODE of " + std::to_string(size) + " bytes"
                  : CallFailed("DocumentPropertiesW");
    return false;
  }
  // Applied after the fill, since the fill would overwrite the job's values.
  ApplyDevModeAssignments(devmode, job.devmode);
  return true;
}

// 0xRRGGBB as written in a job to a COLORREF (0x00BBGGRR).
COLORREF ColorRef(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// Describes a bitmap without copying it: bits and colors point into bmp's own storage, so bmp must
// outlive the returned value and stay unchanged while it is drawn.
qzhost::FrontEndBitmap FrontEndImage(const BmpImage& bmp) {
  qzhost::FrontEndBitmap image;
  image.width = bmp.width;
  image.height = bmp.height;
  // Depths 1 and 8 get their own formats and every other depth is passed on as 24 bits, so bmp
  // must have one of these three depths.
  image.format = bmp.bitsPerPixel == 1 ? BMF_1BPP : bmp.bitsPerPixel == 8 ? BMF_8BPP : BMF_24BPP;
  image.topDown = bmp.topDown;
  image.stride = (LONG)bmp.stride;
  image.bits = bmp.bits.data();
  image.colors = (const ULONG*)bmp.colors.data();
  image.colorCount = (ULONG)bmp.colors.size();
  return image;
}

// Puts the job line before the front end's own text and returns false, so a case can report and
// leave in one return statement.
bool Fail(const qzhost::GdiFrontEnd& gdi, int line, RunResult& result) {
  result.failure = "line " + std::to_string(line) + ": " + gdi.FailureText();
  return false;
}

// Writes the page images of a run; a failure is kept for the page's line.
struct PageWriter {
  // Stays empty until SetUpPageWriter has accepted a directory; RunJob tests this to decide
  // whether PlayActions looks at page errors.
  std::string dir;
  // Taken from the front end's device info and not freed here; 1- and 8-bit pages need it for
  // their colours.
  HPALETTE palette = nullptr;
  // Points at the caller's list, which also numbers the pages, so it must be set before the first
  // page is written.
  std::vector<std::string>* files = nullptr;
  std::string error;

  // Returns nothing, so it cannot stop the run itself: it leaves a text in error, and PlayActions
  // checks that after EndPage.
  void Write(const SURFOBJ& page) {
    char name[32];
    // The number is one more than the images written so far: with two in the list the next is
    // /page-003.png. A page that fails adds no entry and so uses up no number.
    std::snprintf(name, sizeof name, "/page-%03zu.png", files->size() + 1);
    std::string path = dir + name;
    qztools::PngImage png;
    std::string why;
    if (!PageToPng(page, palette, png, why) || !qztools::WritePngFile(path, png, why)) {
      // The first error is kept, so the message names the page where the trouble began.
      if (error.empty()) error = "page image " + path + ": " + why;
      return;
    }
    files->push_back(path);
  }
};

bool PlayActions(const JobFile& job, qzhost::GdiFrontEnd& gdi, PageWriter* pages, RunResult& result) {
  for (const JobAction& a : job.actions) {
    switch (a.kind) {
      case ActionKind::StartDoc:
        if (!gdi.StartDoc(a.name.c_str())) return Fail(gdi, a.line, result);
        // Noted as soon as the document starts, so a run that fails later still hands the caller
        // this job's id.
        result.jobIds.push_back(gdi.JobId());
        break;
      case ActionKind::StartPage:
        if (!gdi.StartPage()) return Fail(gdi, a.line, result);
        break;
      case ActionKind::EndPage:
        if (!gdi.EndPage()) return Fail(gdi, a.line, result);
        // Looked at only after EndPage has succeeded, so when both go wrong the front end's
        // failure is the one reported.
        if (pages != nullptr && !pages->error.empty()) {
          result.failure = "line " + std::to_string(a.line) + ": " + pages->error;
          return false;
        }
        break;
      case ActionKind::EndDoc:
        if (!gdi.EndDoc()) return Fail(gdi, a.line, result);
        break;
      case ActionKind::Bitmap: {
        qzhost::FrontEndBitmap image = FrontEndImage(a.Image());
        RECTL dest = {a.left, a.top, a.right, a.bottom};
        if (!gdi.DrawBitmap(image, dest, a.rop, a.mode)) return Fail(gdi, a.line, result);
        break;
      }
      case ActionKind::Fill: {
        RECTL rect = {a.left, a.top, a.right, a.bottom};
        std::vector<RECTL> clips;
        for (const JobRect& c : a.clips) clips.push_back(RECTL{c.left, c.top, c.right, c.bottom});
        // A clip whose rectangles are all empty is still a clip: it leaves nothing.
        if (a.hasClip && clips.empty()) break;
        // The pointer is null only when the job gave no clip, because a clip that came out empty
        // has already left the case above.
        if (!gdi.FillRect(rect, ColorRef(a.color), clips.empty() ? nullptr : clips.data(), (ULONG)clips.size())) {
          return Fail(gdi, a.line, result);
        }
        break;
      }
      case ActionKind::Line: {
        // Points 0 and 1 are read directly, so a Line action must carry at least two points.
        POINTL from = {a.points[0].x, a.points[0].y};
        POINTL to = {a.points[1].x, a.points[1].y};
        if (!gdi.DrawLine(from, to, a.width, ColorRef(a.color))) return Fail(gdi, a.line, result);
        break;
      }
      case ActionKind::Polygon: {
        std::vector<POINTL> points;
        for (const JobPoint& p : a.points) points.push_back(POINTL{p.x, p.y});
        if (!gdi.FillPolygon(points.data(), (ULONG)points.size(), ColorRef(a.color))) return Fail(gdi, a.line, result);
        break;
      }
      case ActionKind::Text: {
        qzhost::TextRequest request;
        request.face = a.face;
        request.at = POINTL{a.at.x, a.at.y};
        request.text = a.text;
        request.height = a.height;
        request.width = a.textWidth;
        request.angle = a.angle;
        request.bold = a.bold;
        request.italic = a.italic;
        request.pieces = a.pieces;
        std::string why;
        // PlayTextOut explains itself through why and not through the front end's FailureText, so
        // the message is put together here instead of by Fail.
        if (!qzhost::PlayTextOut(gdi, request, &why)) {
          result.failure = "line " + std::to_string(a.line) + ": " + why;
          return false;
        }
        break;
      }
      case ActionKind::Gradient: {
        RECTL rect = {a.left, a.top, a.right, a.bottom};
        if (!gdi.GradientFill(rect, ColorRef(a.color), ColorRef(a.color2), a.vertical)) {
          return Fail(gdi, a.line, result);
        }
        break;
      }
      case ActionKind::Alpha: {
        RECTL dest = {a.left, a.top, a.right, a.bottom};
        // A solid colour is blended as an application does it: a one-pixel
        // bitmap of the colour, stretched.
        uint8_t pixel[4] = {(uint8_t)a.color, (uint8_t)(a.color >> 8), (uint8_t)(a.color >> 16), 0};
        qzhost::FrontEndBitmap image;
        if (a.hasImage) {
          image = FrontEndImage(a.Image());
        } else {
          image.width = image.height = 1;
          image.format = BMF_24BPP;
          image.stride = 4;
          // pixel holds the colour blue first, as 24-bit rows do: 0x112233 gives the bytes 33 22
          // 11, and a fourth byte fills the row to its stride of 4. It is declared outside this
          // block because image still points at it in the AlphaBlend call.
          image.bits = pixel;
        }
        // The cast keeps the low 8 bits, so alpha must already lie between 0 and 255.
        if (!gdi.AlphaBlend(image, dest, (BYTE)a.alpha)) return Fail(gdi, a.line, result);
        break;
      }
      case ActionKind::Passthrough: {
        // The escape's data starts with its byte count as a WORD.
        std::string input(2, '\0');
        size_t n = a.bytes.size() > 0xFFFF ? 0xFFFF : a.bytes.size();
        // The count goes low byte first: 300 bytes are announced as 0x2C, 0x01.
        input[0] = (char)(n & 0xFF);
        input[1] = (char)(n >> 8);
        input += a.bytes;
        ULONG rc = gdi.Escape(PASSTHROUGH, (ULONG)input.size(), input.data(), 0, nullptr);
        // Zero and DDI_ERROR both count as failure, and the text carries the last error.
        if (rc == 0 || rc == DDI_ERROR) {
          result.failure = "line " + std::to_string(a.line) + ": " + CallFailed("DrvEscape(PASSTHROUGH)");
          return false;
        }
        break;
      }
      case ActionKind::SetCopyCount: {
        DWORD count = (DWORD)a.number;
        DWORD answer = 0;
        // The driver has answer to return the count it settled on. It is not compared with the
        // request, so a driver that settles on fewer copies does not fail the run.
        ULONG rc = gdi.Escape(SETCOPYCOUNT, sizeof count, &count, sizeof answer, &answer);
        if (rc == 0 || rc == DDI_ERROR) {
          result.failure = "line " + std::to_string(a.line) + ": " + CallFailed("DrvEscape(SETCOPYCOUNT)");
          return false;
        }
        break;
      }
    }
  }
  return true;
}

bool SetUpPageWriter(const RunOptions& options, qzhost::GdiFrontEnd& gdi, PageWriter& writer, RunResult& result) {
  if (options.pagesDir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(options.pagesDir, ec);
  if (ec || !std::filesystem::is_directory(options.pagesDir, ec)) {
    result.failure = "cannot make the page directory \"" + options.pagesDir + "\"";
    return false;
  }
  writer.dir = options.pagesDir;
  // DevInfo describes an enabled device, so this function runs after EnableDevice and before the
  // first page is played.
  writer.palette = gdi.DevInfo().hpalDefault;
  // The lambda holds a reference to writer, so writer must still exist whenever the front end
  // sends a page.
  gdi.SetPageObserver([&writer](const SURFOBJ& page) { writer.Write(page); });
  return true;
}

}  // namespace

bool RunJob(const JobFile& job, const RunOptions& options, RunResult& result) {
  // Cleared first, so nothing of an earlier run remains. After a failure jobIds and pageFiles
  // still list what was produced up to that point.
  result = RunResult();
  {
    // Held for the set-up and the printer data only; the block ends before the driver is loaded
    // and the documents are played.
    qztools::SetUpLock lock;
    qztools::PackageModules modules;
    modules.driverPath = options.driverPath;
    modules.sheetCompanions = false;
    // modules matters only on the SetUpMachine branch; for an installed printer the driver path
    // has no effect.
    bool machine = options.installedPrinter ? FindInstalledPrinter(job.printer, result.failure)
                                            : qztools::SetUpMachine(modules, job.printer, result.failure);
    // The order counts: the printer must exist before settings can be stored for it. The first
    // step that fails skips the rest and leaves its own text.
    if (!machine || !qztools::StoreSettings(job.printer, job.stored, result.failure) ||
        !WriteRegistryValues(job, result.failure) || !WriteRegisteredFonts(job, result.failure)) {
      return false;
    }
  }
  // A job may set dmSize and dmDriverExtra to anything: the buffer holds as
  // many bytes as they announce, zeros after the record, so the DEVMODE can be
  // copied by its own sizes without reading past it.
  std::vector<BYTE> devmodeBuffer;
  if (job.hasDevMode) {
    DriverDevMode devmode = {};
    if (!BuildDevMode(job, devmode, result.failure)) return false;
    size_t announced = (size_t)devmode.dm.dmSize + devmode.dm.dmDriverExtra;
    // The larger size wins. With a record of 1000 bytes, an announced 300 still gives 1000, so the
    // copy below fits, and an announced 5000 gives 5000 with zeros from byte 1000 on.
    devmodeBuffer.assign(announced > sizeof devmode ? announced : sizeof devmode, 0);
    std::memcpy(devmodeBuffer.data(), &devmode, sizeof devmode);
  }

  bool ok = true;
  {
    // Declared before gdi so that it is destroyed after it, because the page observer inside gdi
    // refers to it.
    PageWriter pageWriter;
    pageWriter.files = &result.pageFiles;
    qzhost::GdiFrontEnd gdi;
    // A step runs only when the one before it succeeded. DisableDevice comes last and can fail as
    // well, which fails a run whose actions all played.
    if (!gdi.LoadPrinterDriver(job.printer.c_str()) ||
        !gdi.EnableDevice(job.printer.c_str(),
                          devmodeBuffer.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmodeBuffer.data()))) {
      result.failure = gdi.FailureText();
      ok = false;
    } else if (!SetUpPageWriter(options, gdi, pageWriter, result)) {
      ok = false;
    } else if (!PlayActions(job, gdi, pageWriter.dir.empty() ? nullptr : &pageWriter, result)) {
      ok = false;
    } else if (!gdi.DisableDevice()) {
      result.failure = gdi.FailureText();
      ok = false;
    }
  }
  return ok;
}

bool ReadJobBytes(DWORD jobId, std::string& bytes) {
  size_t needed = 0;
  // The first call has no buffer and only asks for the size, so ERROR_INSUFFICIENT_BUFFER is the
  // expected answer; another error means the job cannot be read.
  if (!QzHostGetJobBytes(jobId, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  bytes.assign(needed, '\0');
  // A job without bytes is a success with an empty string.
  if (needed == 0) return true;
  // A job whose size changed between the two calls gives false.
  return QzHostGetJobBytes(jobId, bytes.data(), bytes.size(), &needed) && needed == bytes.size();
}

std::string JobErrorText(DWORD jobId) {
  QzHostJobState state = {};
  // A job that is not found also gives a text, so an empty result means that the job was found and
  // is not in error.
  if (!QzHostGetJobState(jobId, &state)) return "the job is not in the queue";
  if ((state.status & JOB_STATUS_ERROR) == 0) return std::string();
  // The host counts writes from 0 and the text from 1: a failure at i = 2 of 7 writes reads "call
  // 3 of 7". A write whose record cannot be read is passed over.
  for (DWORD i = 0; i < state.writeCount; ++i) {
    QzHostJobWrite write = {};
    if (QzHostGetJobWrite(jobId, i, &write) && !write.succeeded) {
      return "WritePrinter call " + std::to_string(i + 1) + " of " + std::to_string(state.writeCount) + " failed";
    }
  }
  // The job is marked as in error although no recorded write failed, so only a general text is
  // left.
  return "the spooler holds it as ended in error";
}

namespace {

// Copies one spool file to fd in chunks, so a job is never held in memory.
bool CopySpoolFile(DWORD jobId, int fd, std::string& failure) {
  char path[4096];
  if (!QzHostGetJobSpoolFile(jobId, path, sizeof path)) {
    failure = "cannot find the spool file of job " + std::to_string(jobId);
    return false;
  }
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    failure = "cannot read the spool file of job " + std::to_string(jobId);
    return false;
  }
  std::vector<char> chunk(1 << 16);
  bool ok = true;
  size_t n;
  while (ok && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    // write may take fewer bytes than it is offered: if 40000 of 65536 are taken, the next round
    // offers the remaining 25536.
    for (size_t done = 0; ok && done < n;) {
      ssize_t w = ::write(fd, chunk.data() + done, n - done);
      // A signal that came before any byte was written is no failure; the same bytes are offered
      // again.
      if (w < 0 && errno == EINTR) continue;
      // Zero bytes taken counts as failure too, since the loop would otherwise go round without
      // progress.
      ok = w > 0;
      if (ok) done += (size_t)w;
    }
    if (!ok) failure = std::string("cannot write the output (") + std::strerror(errno) + ")";
  }
  // fread returns 0 at the end of the file and on an error alike; without this test a broken read
  // would pass for a complete copy.
  if (ok && std::ferror(in)) {
    failure = "cannot read the spool file of job " + std::to_string(jobId);
    ok = false;
  }
  std::fclose(in);
  return ok;
}

}  // namespace

bool WriteJobsToFile(const std::vector<DWORD>& jobIds, const std::string& path, std::string& failure) {
  // The temporary name lies in the directory of path, because rename cannot move a file to another
  // file system. mkstemp replaces the six X in place, so temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    failure = "cannot write \"" + path + "\" (" + std::strerror(errno) + ")";
    return false;
  }
  // The permissions a new file of this user gets, not mkstemp's private ones.
  mode_t mask = umask(0);
  // The mask can be read only by setting one, so the old one is put back at once.
  umask(mask);
  // With a mask of 022 the file gets 0644.
  fchmod(fd, 0666 & ~mask);
  bool ok = true;
  for (DWORD id : jobIds) {
    if (!ok) break;
    ok = CopySpoolFile(id, fd, failure);
  }
  // The bytes are forced to disk before the rename, so that path does not come to name a file
  // whose content is not stored yet.
  if (ok && fsync(fd) != 0) {
    failure = std::string("cannot write the output (") + std::strerror(errno) + ")";
    ok = false;
  }
  // The file is closed on success and failure alike, but a close error counts only when nothing
  // failed before, which keeps the first text.
  if (::close(fd) != 0 && ok) {
    failure = std::string("cannot write the output (") + std::strerror(errno) + ")";
    ok = false;
  }
  // rename replaces path in one step, so a reader finds either the old output or the whole new
  // one.
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    failure = "cannot write \"" + path + "\" (" + std::strerror(errno) + ")";
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

void ReleaseJobs(const std::vector<DWORD>& jobIds) {
  for (DWORD id : jobIds) QzHostReleaseJob(id);
}

}  // namespace qzjob

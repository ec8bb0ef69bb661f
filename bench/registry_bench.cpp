// The registry store: one value written and read back through the API, on a
// root that already holds a number of printer-sized keys (the argument).
#include "platform/host.h"
#include "platform/registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A fresh root with `keys` keys of ten values each, removed at the end.
class RegistryRoot {
 public:
  // The root must be set before the first registry call, so that the keys land in this fixture's
  // own directory. mkdtemp replaces the six X characters in place, which is why the pattern is a
  // writable array.
  explicit RegistryRoot(int keys) {
    char pattern[] = "/tmp/qzhost-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    QzHostSetRoot(dir_.c_str());
    // With the argument 200 this stores 200 keys of ten 64-byte values, 2000 values in all. With 0
    // the loop does not run and the store holds only the key made below.
    for (int k = 0; k < keys; ++k) {
      std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\P" + Number(k);
      HKEY key = nullptr;
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      for (int v = 0; v < 10; ++v) {
        BYTE data[64] = {};
        RegSetValueExW(key, (u"Value" + Number(v)).c_str(), 0, REG_BINARY, data, sizeof data);
      }
      RegCloseKey(key);
    }
    // The measured key stays open for the fixture's whole life, so the timed loops pay for the
    // value access and not for opening a key.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzBench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  // The key is closed before its directory goes. The error_code overload reports a failed removal
  // in ec instead of throwing out of a destructor.
  ~RegistryRoot() {
    RegCloseKey(key_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  HKEY key() const { return key_; }

 private:
  // Decimal digits are ASCII, so widening each char gives the same character in UTF-16.
  static std::u16string Number(int n) {
    std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
  }
  std::string dir_;
  HKEY key_ = nullptr;
};

void BM_RegistryWriteValue(benchmark::State& state) {
  RegistryRoot root((int)state.range(0));
  DWORD value = 0;
  for (auto _ : state) {
    // The value differs from the stored one in each round, so no write repeats the data already
    // there.
    ++value;
    if (RegSetValueExW(root.key(), u"PRO", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
        ERROR_SUCCESS) {
      state.SkipWithError("RegSetValueExW failed");
      break;
    }
  }
}
BENCHMARK(BM_RegistryWriteValue)->Arg(0)->Arg(200);

void BM_RegistryReadValue(benchmark::State& state) {
  RegistryRoot root((int)state.range(0));
  DWORD value = 2;
  RegSetValueExW(root.key(), u"PRO", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  for (auto _ : state) {
    // The size is both input and output: it must hold the buffer's 4 bytes again before each call.
    DWORD read = 0, size = sizeof read;
    if (RegQueryValueExW(root.key(), u"PRO", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) !=
        ERROR_SUCCESS) {
      state.SkipWithError("RegQueryValueExW failed");
      break;
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_RegistryReadValue)->Arg(0)->Arg(200);

}  // namespace

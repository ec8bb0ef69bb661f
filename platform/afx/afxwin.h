// The framework's windowed layer for the installer: the application object,
// windows and modal dialogs with message maps and data exchange, the standard
// controls, menus and device contexts. Written on the Win32 A entry points
// only (the installer is an 8-bit program in code page 932), so it builds and
// behaves the same over the SDK and over the Linux host's headless windows.
#pragma once

#include "afx/cstring.h"
#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/user.h"

class CCmdTarget;
class CWnd;
class CMenu;
class CDataExchange;

// ---------------------------------------------------------------- message maps

// A handler without arguments, as the maps store it.
typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_vv,   // void f()
  AfxSig_vwl,  // void f(UINT, LPARAM)
  AfxSig_hv,   // HCURSOR f()
  AfxSig_lwl,  // LRESULT f(WPARAM, LPARAM)
};

// The handler of an entry, in the member its signature names.
union AfxHandler {
  AFX_PMSG vv;
  void (CWnd::*vwl)(UINT, LPARAM);
  HCURSOR (CWnd::*hv)();
  LRESULT (CWnd::*lwl)(WPARAM, LPARAM);
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND entries also match nCode and an id in nID..nLastID
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AfxSig nSig;
  AfxHandler pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static_assert(sizeof(ThisClass) > 0);                                           \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  {                                                                                             \
    0, 0, 0, 0, AfxSig_end, { .vv = nullptr }                                                   \
  }                                                                                             \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, (UINT)(id), (UINT)(id), AfxSig_vv, {.vv = static_cast<AFX_PMSG>(&ThisClass::memberFxn)}},
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_vv, {.vv = static_cast<AFX_PMSG>(&ThisClass::memberFxn)}},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, AfxSig_vv, {.vv = static_cast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnPaint))}},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, {.vwl = static_cast<void (CWnd::*)(UINT, LPARAM)>(&ThisClass::OnSysCommand)}},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, 0, AfxSig_hv, {.hv = static_cast<HCURSOR (CWnd::*)()>(&ThisClass::OnQueryDragIcon)}},
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message),                    \
   0,                                  \
   0,                                  \
   0,                                  \
   AfxSig_lwl,                         \
   {.lwl = static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)}},

// The root of the message maps: the application and every window.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // The first entry of this object's maps, most derived first, that takes
  // the message; NULL when none does.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, WPARAM wParam) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------- geometry and drawing

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT: the framework converts implicitly
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator LPRECT() { return this; }             // NOLINT
  operator const RECT*() const { return this; }  // NOLINT
};

class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;
  HDC GetSafeHdc() const { return m_hDC; }

  HDC m_hDC = nullptr;
};

// BeginPaint and EndPaint around one WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps = {};

 private:
  HWND m_hWnd;
};

// ---------------------------------------------------------------- windows

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;

  // The object of a window: the one attached to it, else a temporary one
  // that the framework keeps; NULL for a NULL handle.
  static CWnd* FromHandle(HWND hwnd);
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }  // NOLINT: the framework converts implicitly
  BOOL Attach(HWND hwnd);
  HWND Detach();

  // Texts are code page 932.
  void SetWindowText(const char* text);
  int GetWindowText(char* buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after == nullptr ? nullptr : after->m_hWnd, x, y, cx, cy, flags);
  }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  BOOL DestroyWindow();

  // The window's icon (WM_SETICON); returns the previous one.
  HICON SetIcon(HICON icon, BOOL big);
  CMenu* GetSystemMenu(BOOL revert) const;

  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int checked) { ::CheckRadioButton(m_hWnd, first, last, checked); }
  // The id of the checked button among first..last, 0 when none is.
  int GetCheckedRadioButton(int first, int last) const;

  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

  // Moves data between the controls and the members (save: from the controls);
  // FALSE when a field does not convert.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // The message as this window's map handles it; false when no entry takes it
  // or the handler asked for the default processing.
  virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND m_hWnd = nullptr;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX) {}
  // A handler calls this to leave the message to the system's processing.
  LRESULT Default();

  // Default handlers that the map macros name.
  void OnPaint() { Default(); }
  void OnSysCommand(UINT id, LPARAM lParam) { Default(); }
  HCURSOR OnQueryDragIcon() { return (HCURSOR)Default(); }

 private:
  bool m_defaultRequested = false;
};

// ---------------------------------------------------------------- controls

class CButton : public CWnd {
 public:
  int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
};

class CStatic : public CWnd {
 public:
  HICON SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon); }
  HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
};

class CEdit : public CWnd {
 public:
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char* text) { SendMessage(EM_REPLACESEL, TRUE, (LPARAM)text); }
  void LimitText(int chars) { SendMessage(EM_LIMITTEXT, (WPARAM)chars); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, (WPARAM)readOnly); }
};

class CListBox : public CWnd {
 public:
  int AddString(const char* text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
  int InsertString(int index, const char* text) {
    return (int)SendMessage(LB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
  }
  int DeleteString(int index) { return (int)SendMessage(LB_DELETESTRING, (WPARAM)index); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
  int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
  int SetCurSel(int index) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)index); }
  int GetSel(int index) const { return (int)SendMessage(LB_GETSEL, (WPARAM)index); }
  int SetSel(int index, BOOL select = TRUE) { return (int)SendMessage(LB_SETSEL, (WPARAM)select, (LPARAM)index); }
  int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
  int GetSelItems(int maxItems, LPINT items) const {
    return (int)SendMessage(LB_GETSELITEMS, (WPARAM)maxItems, (LPARAM)items);
  }
  int GetTextLen(int index) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)index); }
  void GetText(int index, CString& text) const;
  int FindStringExact(int startAfter, const char* text) const {
    return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)startAfter, (LPARAM)text);
  }
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos); }
  int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
  int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step); }
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class CMenu {
 public:
  // A temporary object for a menu handle; NULL for a NULL handle.
  static CMenu* FromHandle(HMENU menu);
  HMENU GetSafeHmenu() const { return m_hMenu; }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  int GetMenuString(UINT item, CString& text, UINT flags) const;

  HMENU m_hMenu = nullptr;
};

// ---------------------------------------------------------------- dialogs

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

  // Runs the dialog from its template in the application's resources;
  // the value EndDialog gave, or -1 when it could not be made.
  virtual INT_PTR DoModal();
  // Ends a modal dialog with the result.
  void EndDialog(int result);
  // Moves the focus to a control, as Tab would.
  void GotoDlgCtrl(CWnd* control);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------- data exchange

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // The control of the id; a missing one fails the exchange.
  HWND PrepareCtrl(int id);
  // Marks the exchange failed (the framework's exception, as a flag).
  void Fail() { m_failed = true; }
  bool failed() const { return m_failed; }

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

 private:
  bool m_failed = false;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The radio group that starts at id: the index of the checked button, -1 none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, CString& value);

// ---------------------------------------------------------------- application

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  // The exit code of the program.
  virtual int ExitInstance() { return 0; }
  // The message loop while the main window is open; ends with ExitInstance.
  virtual int Run();

  // The wait cursor while the application works (nested calls count).
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Called by the program's entry: the instance, the command line (without
  // the program's name) and the show command; the names derive from the
  // module's path.
  void SetUp(HINSTANCE instance, const char* commandLine, int showCommand);

  HINSTANCE m_hInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  const char* m_pszAppName = nullptr;
  const char* m_pszExeName = nullptr;       // the file name without extension
  const char* m_pszHelpFilePath = nullptr;  // the module's path with the help extension
  CWnd* m_pMainWnd = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CString appName_, exeName_, helpPath_, commandLine_;
  int waitCount_ = 0;
  HCURSOR savedCursor_ = nullptr;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
CWnd* AfxGetMainWnd();
// The framework's message box: owned by the main window, the application's
// name as caption.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// The framework's program run: SetUp, InitInstance, then Run or (when it
// returns FALSE) ExitInstance; the result is the exit code.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

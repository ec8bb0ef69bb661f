// The spooler's stop and start polls under the virtual clock, against the
// host's service control manager and its scripted state changes.
#include "installer/services/service_control.h"

#include "installer_fixture.h"
#include "platform/host_spooler.h"
#include "platform/services.h"
#include "platform/spool.h"

namespace {

// Drives the spooler service through stops and starts whose course is scripted, and deletes
// services by name. A script sets how long a request stays pending, and the wrappers poll until
// the service arrives or 60000 virtual milliseconds have passed. The tests judge them by result,
// last error, final state and the number of requests the service received. Scripts and states
// belong to the host, so each case sets both before it calls a wrapper.
constexpr char16_t kSpooler[] = u"Spooler";

class ServiceControlTest : public InstallerTest {
 protected:
  // The script gives the number of status queries answered as pending, the wait hint reported with
  // them, and an error that refuses the request outright when it is not 0.
  void Script(DWORD pendingQueries, DWORD waitHint, DWORD controlError = 0) {
    QzHostServiceScript script{pendingQueries, waitHint, controlError};
    ASSERT_TRUE(QzHostSetServiceScript(kSpooler, &script));
  }
  DWORD State() { return QzHostGetServiceState(kSpooler); }
  DWORD Controls() { return QzHostGetServiceControlCount(kSpooler); }
};

TEST_F(ServiceControlTest, StopPollsThroughThePendingState) {
  // The least time is pending answers times hint: 3 * 2000 = 6000 and 25 * 2000 = 50000, both
  // below the limit of 60000. With INFINITE the service never arrives, so the poll gives up at the
  // limit, even when a hint of 0 asks for no pause.
  const struct {
    DWORD pendingQueries;
    DWORD waitHint;
    int result;
    DWORD error;       // when the result is 0
    DWORD minElapsed;  // virtual milliseconds the poll took at least
  } cases[] = {
      {0, 0, 1, 0, 0},
      {3, 2000, 1, 0, 6000},    // three pending answers, a wait hint's sleep before each query
      {25, 2000, 1, 0, 50000},  // still inside the limit
      {INFINITE, 2000, 0, ERROR_SERVICE_REQUEST_TIMEOUT, 60000},
      {INFINITE, 0, 0, ERROR_SERVICE_REQUEST_TIMEOUT, 60000},  // no hint: queried without pause
  };
  for (const auto& c : cases) {
    // The case before leaves the service stopped or stuck in its stop, so each one starts again
    // from running.
    ASSERT_TRUE(QzHostSetServiceState(kSpooler, SERVICE_RUNNING));
    Script(c.pendingQueries, c.waitHint);
    SetLastError(0xdeadbeef);
    DWORD before = GetTickCount();
    EXPECT_EQ(StopSpoolerService(), c.result) << c.pendingQueries << "/" << c.waitHint;
    DWORD elapsed = GetTickCount() - before;
    if (c.result == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      EXPECT_EQ(State(), (DWORD)SERVICE_STOPPED);
    }
    EXPECT_GE(elapsed, c.minElapsed) << c.pendingQueries;
    // Allows 10000 ms beyond the limit, so a poll that overruns it by much fails.
    EXPECT_LT(elapsed, 70000u) << c.pendingQueries;
  }
}

TEST_F(ServiceControlTest, StoppingAStoppedSpoolerSendsNoRequest) {
  ASSERT_TRUE(QzHostSetServiceState(kSpooler, SERVICE_STOPPED));
  // Counts are compared as differences, since the host's counter keeps running.
  DWORD controls = Controls();
  EXPECT_EQ(StopSpoolerService(), 1);
  EXPECT_EQ(Controls(), controls);
}

TEST_F(ServiceControlTest, StartCountsOnlyARunningOrStartingSpoolerAsStarted) {
  const struct {
    DWORD initial;
    bool requested;  // StartService was called
  } cases[] = {
      {SERVICE_RUNNING, false},
      {SERVICE_START_PENDING, false},
      {SERVICE_STOPPED, true},
      {SERVICE_STOP_PENDING, true},  // it is waited for until it stops, then started
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(QzHostSetServiceState(kSpooler, c.initial));
    Script(2, 500);
    DWORD controls = Controls();
    if (c.initial == SERVICE_STOP_PENDING) {
      // A stop that is under way and ends after two more queries.
      ASSERT_TRUE(QzHostSetServiceState(kSpooler, SERVICE_RUNNING));
      // The stop is requested directly because StopSpoolerService would wait until it had
      // finished, and the pending state would be over.
      SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
      SC_HANDLE service = OpenServiceW(manager, u"spooler", SERVICE_ALL_ACCESS);
      SERVICE_STATUS status{};
      ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
      ASSERT_EQ(status.dwCurrentState, (DWORD)SERVICE_STOP_PENDING);
      CloseServiceHandle(service);
      CloseServiceHandle(manager);
      // The stop request above was counted as well. Reading the counter again leaves only the
      // start request in the difference, which must be 1.
      controls = Controls();
    }
    EXPECT_EQ(StartSpoolerService(), 1) << c.initial;
    EXPECT_EQ(Controls() - controls, c.requested ? 1u : 0u) << c.initial;
    // A spooler that was already starting is accepted without waiting, so its final state is not
    // checked.
    if (c.requested) {
      EXPECT_EQ(State(), (DWORD)SERVICE_RUNNING) << c.initial;
    }
  }
}

TEST_F(ServiceControlTest, RefusedRequestsLeaveTheirError) {
  ASSERT_TRUE(QzHostSetServiceState(kSpooler, SERVICE_STOPPED));
  Script(0, 0, ERROR_SERVICE_DISABLED);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(StartSpoolerService(), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DISABLED);

  // Now the request is accepted but the service never leaves the pending state, so the failure is
  // a timeout instead of a refusal.
  Script(INFINITE, 1000);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(StartSpoolerService(), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_REQUEST_TIMEOUT);
}

TEST_F(ServiceControlTest, AStoppedSpoolerAnswersNoSpoolerCall) {
  ASSERT_EQ(StopSpoolerService(), 1);
  HANDLE printer = nullptr;
  std::u16string name = u"Any";
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(OpenPrinterW(name.data(), &printer, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)RPC_S_SERVER_UNAVAILABLE);
  ASSERT_EQ(StartSpoolerService(), 1);
  SetLastError(0xdeadbeef);
  // No printer has this name, so the open still fails, but with a different error: the spooler is
  // answering again.
  EXPECT_FALSE(OpenPrinterW(name.data(), &printer, nullptr));
  EXPECT_NE(GetLastError(), (DWORD)RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(ServiceControlTest, DeletedServiceGoesWhenStoppedAndClosed) {
  ASSERT_TRUE(QzHostSetServiceState(u"QZ907R", SERVICE_STOPPED));
  EXPECT_EQ(DeleteServiceByName("QZ907R"), 1);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(OpenServiceA(manager, "QZ907R", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);
  CloseServiceHandle(manager);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteServiceByName("QZ907R"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(ServiceControlTest, ARunningServiceMarkedForDeletionGoesAtTheRestart) {
  ASSERT_TRUE(QzHostSetServiceState(u"QZSVC", SERVICE_RUNNING));
  EXPECT_EQ(DeleteServiceByName("QZSVC"), 1);
  // The running service is only marked, so it still exists and a second deletion is refused.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteServiceByName("QZSVC"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);
  QzHostRestartMachine();
  // 0 is none of the service states, which begin with SERVICE_STOPPED as 1, so it stands for a
  // service that no longer exists.
  EXPECT_EQ(QzHostGetServiceState(u"QZSVC"), 0u);
  EXPECT_EQ(State(), (DWORD)SERVICE_RUNNING);
}

}  // namespace

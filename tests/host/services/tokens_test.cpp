// The process token's privileges and the processor description.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/system.h"

namespace {

class TokenTest : public HostTest {};

TEST_F(TokenTest, AdjustingPrivileges) {
  LUID luid{};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid));
  EXPECT_EQ(luid.LowPart, 19u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_SUCH_PRIVILEGE);

  HANDLE query = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &query));
  TOKEN_PRIVILEGES tp{1, {{luid, SE_PRIVILEGE_ENABLED}}};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AdjustTokenPrivileges(query, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(query));

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  SetLastError(0xdeadbeef);
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));

  // Success, but the last error tells that a privilege was not held.
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeTcbPrivilege", &tp.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ALL_ASSIGNED);
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeTcbPrivilege"));

  ASSERT_TRUE(AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));
  CloseHandle(token);
}

TEST_F(TokenTest, SystemInfoDescribesAnX64Machine) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

}  // namespace

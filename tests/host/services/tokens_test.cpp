// The process token's privileges and the processor description.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/system.h"

namespace {

// Checks how the process token answers privilege changes and group membership, and what the host
// says about its processor. Privilege changes go through an opened token and are confirmed by
// asking the host directly. Membership is tested with built SIDs while a host switch decides
// whether the user is an administrator; a new root must put that switch back.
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
  // Uses the LUID found by the first lookup. The failed lookup in between had the same variable as
  // its output, so the checks below also rely on it leaving the value alone.
  TOKEN_PRIVILEGES tp{1, {{luid, SE_PRIVILEGE_ENABLED}}};
  SetLastError(0xdeadbeef);
  // A handle opened for query alone does not carry the right to adjust privileges.
  EXPECT_FALSE(AdjustTokenPrivileges(query, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(query));

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  SetLastError(0xdeadbeef);
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
  // The return value is also TRUE when a privilege was skipped, so success has to be confirmed by
  // the last error, which the call must reset from the preset value.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));

  // Success, but the last error tells that a privilege was not held.
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeTcbPrivilege", &tp.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ALL_ASSIGNED);
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeTcbPrivilege"));

  // With the disable-all flag set no list is needed, and the privilege enabled above is switched
  // off.
  ASSERT_TRUE(AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));
  CloseHandle(token);
}

TEST_F(TokenTest, GroupMembershipOfTheCallersToken) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID admins = nullptr, users = nullptr, everyone = nullptr, other = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  ASSERT_TRUE(
      AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, 0x227, 0, 0, 0, 0, 0, 0, &other));
  // Sub-authority 0 is the built-in domain and 1 the group within it, 544 for administrators.
  EXPECT_EQ(static_cast<SID*>(admins)->SubAuthority[1], 544u);
  struct Case {
    bool administrator;
    PSID sid;
    BOOL member;
  };
  // The switch changes the answer for the administrators group only: Users holds in both states,
  // and the group 0x227 is denied even to an administrator.
  const Case cases[] = {{true, admins, TRUE}, {false, admins, FALSE},  {false, users, TRUE},
                        {true, users, TRUE},  {false, everyone, TRUE}, {true, other, FALSE}};
  for (const Case& c : cases) {
    QzHostSetUserAdministrator(c.administrator ? TRUE : FALSE);
    // Neither TRUE nor FALSE, so a call that left the result unwritten would fail the comparison.
    BOOL member = 7;
    SetLastError(0xdeadbeef);
    ASSERT_TRUE(CheckTokenMembership(nullptr, c.sid, &member));
    EXPECT_EQ(member, c.member);
  }
  // A process token is a primary token, which the check refuses.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BOOL member = 7;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
  EXPECT_EQ(member, FALSE);
  CloseHandle(token);
  // Starts as a copy of a valid pointer to show that the failed call overwrites it with null. The
  // original stays in admins and is freed below.
  PSID tooLong = admins;
  SetLastError(0xdeadbeef);
  // A SID holds at most 8 sub-authorities, so a count of 9 is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &tooLong));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SID);
  EXPECT_EQ(tooLong, nullptr);
  // FreeSid returns null on success.
  for (PSID sid : {admins, users, everyone, other}) EXPECT_EQ(FreeSid(sid), nullptr);
}

TEST_F(TokenTest, ANewRootMakesTheUserAnAdministratorAgain) {
  QzHostSetUserAdministrator(FALSE);
  // Runs the fixture's teardown and setup by hand to get a second root within one test. The
  // framework's own TearDown afterwards belongs to this second setup.
  HostTest::TearDown();
  HostTest::SetUp();
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  BOOL member = FALSE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_TRUE(member);
  FreeSid(admins);
}

TEST_F(TokenTest, SystemInfoDescribesAnX64Machine) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

}  // namespace

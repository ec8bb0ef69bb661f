// Registry tree removal and the token privilege.
#include "installer/services/registry.h"

#include "installer_fixture.h"

namespace {

// Checks that DeleteRegistryTree removes a key with all its subkeys and returns the error code
// directly, and that EnablePrivilege turns on a privilege the user holds while leaving others off.
class RegistryWrappersTest : public InstallerTest {};

TEST_F(RegistryWrappersTest, DeleteRegistryTreeResults) {
  // An empty or null path would mean the root key itself, so both are refused.
  EXPECT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, ""), ERROR_BADKEY);
  EXPECT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, nullptr), ERROR_BADKEY);
  EXPECT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Absent"),
            ERROR_FILE_NOT_FOUND);

  // The keys are nested to different depths. Windows does not delete a key that still has subkeys,
  // so the removal must work from the deepest key upwards.
  const char* keys[] = {"SYSTEM\\CurrentControlSet\\Services\\QZ907R\\Enum\\A\\Deep",
                        "SYSTEM\\CurrentControlSet\\Services\\QZ907R\\Enum\\B",
                        "SYSTEM\\CurrentControlSet\\Services\\QZ907R\\Parameters"};
  for (const char* path : keys) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExA(key, "Value", 0, REG_DWORD, (const BYTE*)&one, sizeof(one));
    RegCloseKey(key);
  }
  EXPECT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QZ907R"), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QZ907R", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // The parent key has to survive, as only the named tree may go.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryWrappersTest, EnablePrivilegeEnablesOnlyHeldPrivileges) {
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));
  EnablePrivilege("SeShutdownPrivilege");
  EXPECT_TRUE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));
  EnablePrivilege("SeTcbPrivilege");  // an administrator does not hold it
  EXPECT_FALSE(QzHostPrivilegeEnabled(u"SeTcbPrivilege"));
  // There is no result to check; an unknown name just has to return normally.
  EnablePrivilege("NoSuchPrivilege");
}

}  // namespace

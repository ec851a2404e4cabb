/*
 * Checks how the program finds its folders and turns foreign paths and names into ones usable
 * here. The data root comes from an environment variable with a fallback under HOME, and the ini
 * and setup folders hang below it, while the install folder is derived from the program folder.
 * The later tests cover path mapping, path splitting, file name cleaning and the permissions of
 * the runtime folder. Environment and program folder are process-wide state, so the tests change
 * them through scoped helpers or put them back.
 */
#include "platform/Folders.h"
#include "platform/SafeFileName.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace folders;

TEST(Folders, DataRootFollowsTheEnvironment)
{
    testenv::ScopedDataRoot root;
    EXPECT_EQ(DataRoot(), root.Root() / "root");
    EXPECT_EQ(IniFolder(), root.Root() / "root" / "ini");
    EXPECT_EQ(UserSetupFolder(), root.Root() / "root" / "setup");
    // Without the variable the root falls back to a folder under HOME. The changed result also
    // shows that the root is not kept from the earlier calls.
    unsetenv("QUORIVANTEL_ROOT");
    testenv::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(DataRoot(), fs::path("/home/someone/Quorivantel"));
}

TEST(Folders, InstallFolderIsTheParentOfTheProgramFolder)
{
    SetProgramFolderForTesting("/opt/qv/bin");
    EXPECT_EQ(InstallFolder(), fs::path("/opt/qv"));
    EXPECT_EQ(SetupFolder(), fs::path("/opt/qv/setup"));
    // An empty path ends the override, so the real program folder of the test binary is found
    // again.
    SetProgramFolderForTesting({});
    EXPECT_EQ(ProgramFolder(), testenv::BuildDir() / "tests");
}

TEST(Folders, WindowsPathsMapIntoThisSystem)
{
    testenv::ScopedDataRoot root;
    const fs::path r = root.Root() / "root";
    // The drive letter is dropped, and the root folder is matched in any case but only as a whole
    // component: QuorivantelX stays a plain folder below "/".
    struct Case {
        const char* in;
        fs::path out;
    } cases[] = {
        {"c:\\Quorivantel\\ini\\ZQ_anaini.txt", r / "ini/ZQ_anaini.txt"},
        {"C:\\QUORIVANTEL\\data\\a.gsd", r / "data/a.gsd"},
        {"c:\\quorivantel", r},
        {"d:\\exp\\run.2016\\a.rsh", "/exp/run.2016/a.rsh"},
        {"e:/x/y.tif", "/x/y.tif"},
        {"sub\\a.rsd", "sub/a.rsd"},
        {"/already/unix", "/already/unix"},
        {"c:\\QuorivantelX\\a", "/QuorivantelX/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapWindowsPath(c.in), c.out) << c.in;
}

TEST(Folders, LastPathComponentAndItsExtensionTakeEitherSeparator)
{
    struct Case {
        const char *path, *last, *extension;
    };
    // A dot counts only in the last component, so "/m.jpg/map" has no extension, while "map." has
    // the bare dot.
    for (const Case& c : {Case{"c:\\a\\b\\f.RSD", "f.RSD", ".rsd"}, Case{"a/b/f.rsd", "f.rsd", ".rsd"},
                          Case{"a/b\\", "", ""}, Case{"plain", "plain", ""},
                          Case{"/m/Map.1.BMP", "Map.1.BMP", ".bmp"}, Case{"/m.jpg/map", "map", ""},
                          Case{"/m/map.", "map.", "."}, Case{"", "", ""}}) {
        EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(LowerExtension(c.path), c.extension) << c.path;
    }
}

TEST(Folders, SafeFileNameIsOneComponentInsideItsFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    const Case cases[] = {
        {"rec", "rec"},         {"a.b.gsd", "a.b.gsd"}, {".hidden", ".hidden"},
        {"x/..", "x_.."},       {"..", "__"},           {".", "_"},
        {"", "_"},              {"a\\b", "a_b"},        {"../../etc", ".._.._etc"},
        {"tab\there", "tab_here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
        const std::filesystem::path p = std::filesystem::path("/out") / SafeFileName(c.name);
        // Normalizing resolves any ".." that got through: an unchanged "../../etc" would end up as
        // "/etc", whose parent is "/".
        EXPECT_EQ(p.lexically_normal().parent_path(), "/out") << c.name;
    }
}

TEST(Folders, RuntimeFolderIsPrivate)
{
    testenv::ScopedRuntimeFolder dir;
    const fs::path rt = RuntimeFolder();
    ASSERT_EQ(rt, dir.Path() / "quorivantel");
    struct stat st {};
    ASSERT_EQ(stat(rt.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder that others may enter is refused.
    chmod(rt.c_str(), 0755);
    EXPECT_TRUE(RuntimeFolder().empty());
}

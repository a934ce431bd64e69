// The CLI on inputs that are not readable PDFs and on copies that cannot be
// written: exit status 2, a {"file","error"} line, and no file left behind.

#include "discover.h"
#include "error.h"

#include "hostile.h"
#include "json_reader.h"
#include "pdf_writer.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using cli::parse_json;

void write_dirty(const std::string &path)
{
    PdfWriter w;
    w.add_text_page(U"a\uE001b \uFFFD");
    w.save(path);
}

// Runs command (its name and options) on one path and checks the failure
// line; returns its error.
std::string failed_line(std::vector<std::string> command, const std::string &path, const std::string &cwd)
{
    command.insert(command.end(), {"--json", "--", path});
    const CliRun run = run_cli(command, {cwd, {}});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "");
    if (run.out_lines().size() != 1) {
        ADD_FAILURE() << run.out;
        return "";
    }
    const Json j = parse_json(run.out_lines()[0]);
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "error"}));
    EXPECT_EQ(j.at("file").get<std::string>(), path);
    EXPECT_NE(j.at("error").get<std::string>(), "");
    return j.at("error").get<std::string>();
}

TEST(CliHostile, UnreadableInputsExitTwoAndWriteNothing)
{
    TempDir dir;
    std::vector<std::string> names = write_unreadable_inputs(dir.path());
    // A folder is searched for PDFs rather than read; see the next test.
    std::erase(names, "folder.pdf");
    const std::vector<std::string> before = names_in(dir.path());
    const std::vector<std::vector<std::string>> commands = {{"scan"}, {"scan", "--plan"}, {"clean"}, {"repair"}};
    for (const std::string &name : names)
        for (const std::vector<std::string> &command : commands) {
            SCOPED_TRACE(::testing::PrintToString(command) + " " + name);
            const std::string error = failed_line(command, name, dir.path());
            if (name == "password.pdf") {
                EXPECT_EQ(error, kPasswordMessage);
            }
            EXPECT_EQ(names_in(dir.path()), before);
        }
}

// A named path always gets its line, also a folder that holds no PDF (one
// named like a file, or any other), beside the lines of the paths that work.
TEST(CliHostile, FolderWithoutPdfsGetsAnErrorLine)
{
    TempDir dir;
    fs::create_directory(dir.file("carpeta.pdf"));
    fs::create_directory(dir.file("vacía"));
    write_dirty(dir.file("a.pdf"));
    for (const char *command : {"scan", "clean", "repair"}) {
        SCOPED_TRACE(command);
        const CliRun run = run_cli({command, "--json", "carpeta.pdf", "vacía", "a.pdf"}, {dir.path(), {}});
        EXPECT_EQ(run.exit_code, 2);
        const auto lines = run.out_lines();
        ASSERT_EQ(lines.size(), 3u) << run.out;
        for (std::size_t i = 0; i < 2; ++i) {
            const Json j = parse_json(lines[i]);
            EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "error"}));
            EXPECT_EQ(j.at("file").get<std::string>(), i == 0 ? "carpeta.pdf" : "vacía");
            EXPECT_EQ(j.at("error").get<std::string>(), cli::kNoPdfInFolder);
        }
        const Json last = parse_json(lines[2]);
        EXPECT_EQ(last.at("file").get<std::string>(), "a.pdf");
        EXPECT_EQ(last.contains("error"), false);
        EXPECT_EQ(names_in(dir.file("carpeta.pdf")), std::vector<std::string>{});
    }
}

TEST(CliHostile, OutputPathThatIsAFolderIsLeftAlone)
{
    for (const auto &[command, copy] : {std::pair{"clean", "a_clean.pdf"}, std::pair{"repair", "a_fixed.pdf"}}) {
        SCOPED_TRACE(command);
        TempDir dir;
        write_dirty(dir.file("a.pdf"));
        fs::create_directory(dir.file(copy));
        failed_line({command}, "a.pdf", dir.path());
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.pdf", copy}));
        EXPECT_EQ(names_in(dir.file(copy)), std::vector<std::string>{});
    }
}

TEST(CliHostile, ReadOnlyOrFullFileSystemExitsTwo)
{
    TempDir dir;
    const auto ro = Tmpfs::mount(dir.file("ro"), "size=256k");
    const auto full = Tmpfs::mount(dir.file("full"), "size=64k");
    if (!ro || !full)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    write_dirty(ro->path() + "/a.pdf");
    ro->remount_read_only();
    write_dirty(full->path() + "/a.pdf");
    full->fill("relleno");

    for (const Tmpfs *fs : {&*ro, &*full})
        for (const char *command : {"clean", "repair"}) {
            SCOPED_TRACE(fs->path() + " " + command);
            const std::vector<std::string> before = names_in(fs->path());
            failed_line({command}, "a.pdf", fs->path());
            EXPECT_EQ(names_in(fs->path()), before);
        }
}

} // namespace
} // namespace orvessa::testing

// File names that a shell would mangle reach the engine byte for byte: the
// CLI runs no shell, and "--" lets a name start with a dash.

#include "clean.h"
#include "repair.h"
#include "scan.h"

#include "json_reader.h"
#include "pdf_writer.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using cli::parse_json;

// Names with doubled spaces, accents, quotes, shell metacharacters, a leading dash and an
// upper-case extension; two of them would create a file named hecho if any shell expanded them.
const std::vector<std::string> kNames = {
    "con espacios  dobles.pdf",
    "ñandú café über.pdf",
    "comillas \"dobles\" y 'simples'.pdf",
    "punto;y;coma.pdf",
    "$(touch hecho).pdf",
    "`touch hecho` & | > < *?[a].pdf",
    "-empieza-con-guion.pdf",
    "MAYÚSCULAS.PDF",
};

// One page whose text holds two characters the scan reports, so every file scans with a count of
// 2.
void write_dirty(const std::string &path)
{
    PdfWriter w;
    w.add_text_page(U"x\uE001y\uFFFD");
    w.save(path);
}

TEST(CliNames, EveryNameIsScannedCleanedAndRepairedAsItIs)
{
    TempDir dir;
    for (const std::string &name : kNames) {
        SCOPED_TRACE(name);
        write_dirty(dir.file(name));
        // The -- ends the options, so the name starting with a dash is read as a path.
        const CliRun scan = run_cli({"scan", "--json", "--", name}, {dir.path(), {}});
        EXPECT_EQ(scan.exit_code, 1) << scan.err;
        ASSERT_EQ(scan.out_lines().size(), 1u) << scan.out;
        const Json s = parse_json(scan.out_lines()[0]);
        EXPECT_EQ(s.at("file").get<std::string>(), name);
        EXPECT_EQ(cli::json_line(s.at("count")), "2");

        const CliRun clean = run_cli({"clean", "--json", "--", name}, {dir.path(), {}});
        EXPECT_EQ(clean.exit_code, 0) << clean.err;
        ASSERT_EQ(clean.out_lines().size(), 1u) << clean.out;
        const std::string output = parse_json(clean.out_lines()[0]).at("output").get<std::string>();
        // The copy's name must be what clean_output_path makes of the name exactly as given.
        EXPECT_EQ(output, clean_output_path(name));
        EXPECT_TRUE(scan_pdf(dir.file(output)).findings.empty());

        const CliRun repair = run_cli({"repair", "--json", "--", name}, {dir.path(), {}});
        // Repair may leave symbols behind and exit 1; only status 2 is rejected here.
        EXPECT_NE(repair.exit_code, 2) << repair.out << repair.err;
        ASSERT_EQ(repair.out_lines().size(), 1u) << repair.out;
        const Json r = parse_json(repair.out_lines()[0]);
        EXPECT_EQ(r.at("file").get<std::string>(), name);
        EXPECT_EQ(r.at("output").get<std::string>(), repair_output_path(name));
        // The copy must still open as a one-page PDF.
        EXPECT_EQ(scan_pdf(dir.file(r.at("output").get<std::string>())).pages, 1);
    }
    EXPECT_FALSE(fs::exists(dir.file("hecho")));  // no shell ran the names
}

TEST(CliNames, FolderWalkFindsThemAllAndAnAbsolutePathWorks)
{
    TempDir dir;
    const std::string folder = dir.file("carpeta con ñ; y $(x)");
    fs::create_directory(folder);
    for (const std::string &name : kNames)
        write_dirty(folder + "/" + name);

    // No directory is passed here: the folder is an absolute path, itself full of shell
    // metacharacters.
    const CliRun run = run_cli({"scan", "--json", "--", folder});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    std::vector<std::string> found;
    for (const std::string &line : run.out_lines())
        found.push_back(parse_json(line).at("file").get<std::string>());
    std::vector<std::string> want;
    for (const std::string &name : kNames)
        want.push_back(folder + "/" + name);
    // The walk must list every file as folder/name in sorted order, since found is compared in
    // order with the sorted want.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
}

} // namespace
} // namespace orvessa::testing

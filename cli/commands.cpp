#include "commands.h"

#include "clean.h"
#include "error.h"
#include "glyph_map.h"
#include "glyph_review.h"
#include "glyphs.h"
#include "misread_plan.h"
#include "repair.h"
#include "report.h"
#include "runner.h"
#include "scan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

namespace orvessa::cli {

namespace {

// One input and what the command needs of it beside the options.
struct FileTask {
    std::string file;
    const Options &options;
    std::vector<MapLine> map;  // repair --map: this file's lines of the map
    std::string images;        // glyphs --images: the folder of this file's glyphs
};

Outcome failure(const std::string &file, const std::string &message, bool json)
{
    return {2, error_line(file, message, json), !json};
}

// The limits of one file: its time counts from its start, and covers every
// step of the command together. A command that plans a repair (repair,
// glyphs, scan --plan) takes the repair's own default.
Limits limits_for(const Options &options)
{
    Limits limits;
    const bool repairs =
        options.command == Command::repair || options.command == Command::glyphs || options.plan || options.verify;
    const unsigned seconds = options.timeout_given ? options.timeout
                             : repairs             ? static_cast<unsigned>(kRepairTimeLimit.count())
                                                   : options.timeout;
    if (seconds > 0)
        limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return limits;
}

// Recognition is the one stage of a plan long enough to be worth a note.
RepairOptions repair_options(const Limits &limits, const Note &note)
{
    RepairOptions options;
    options.limits = limits;
    options.progress = [&note, shown = std::string()](const RepairProgress &p) mutable {
        std::string text;
        const int percent = static_cast<int>(std::floor(std::clamp(p.fraction, 0.0, 1.0) * 100));
        if (p.stage == RepairProgress::Stage::recognising)
            text = "Reconociendo glifos… " + std::to_string(percent) + " %";
        else if (p.stage == RepairProgress::Stage::checking)
            text = "Comprobando la copia… " + std::to_string(percent) + " %";
        if (text != shown) {
            shown = text;
            note(text);
        }
    };
    return options;
}

RepairPlan plan_for(const std::string &file, const Findings &findings, const RepairOptions &options,
                    const Note &note)
{
    if (findings.empty())
        return {};
    RepairPlan plan = plan_repair(file, findings, options);
    note("");
    if (plan.findings.size() != findings.size())
        throw Error("el plan de reparación no corresponde a los símbolos encontrados");
    return plan;
}

Verification verify_for(const std::string &file, const Limits &limits, const Note &note)
{
    VerifyOptions options;
    options.limits = limits;
    options.progress = [&note, shown = std::string()](const VerifyProgress &p) mutable {
        const int percent = static_cast<int>(std::floor(std::clamp(p.fraction, 0.0, 1.0) * 100));
        const std::string text = p.stage == VerifyProgress::Stage::recognising
                                     ? "Comprobando el texto de las fuentes… " + std::to_string(percent) + " %"
                                     : "";
        if (text != shown) {
            shown = text;
            note(text);
        }
    };
    Verification v = verify_text(file, options);
    note("");
    return v;
}

Outcome scan_one(const FileTask &task, const Note &note)
{
    const std::string &file = task.file;
    const Options &options = task.options;
    const Limits limits = limits_for(options);
    const ScanResult r = scan_pdf(file, limits);
    std::optional<RepairPlan> plan;
    if (options.plan)
        plan = plan_for(file, r.findings, repair_options(limits, note), note);
    std::optional<Verification> verification;
    if (options.verify)
        verification = verify_for(file, limits, note);
    const bool found = !r.findings.empty() || (verification && !verification->fonts.empty());
    return {found ? 1 : 0,
            scan_line(file, r, plan ? &*plan : nullptr, options.json, verification ? &*verification : nullptr),
            false};
}

Outcome clean_one(const FileTask &task, const Note &)
{
    const std::string &file = task.file;
    CleanOptions clean;
    clean.limits = limits_for(task.options);
    ScanResult scan = scan_pdf(file, clean.limits);
    clean.pens = std::move(scan.pens);
    const std::string output = clean_output_path(file);
    const CleanReport r = clean_pdf_checked(file, output, scan.findings, clean);
    return {r.remaining == 0 ? 0 : 1, clean_line(file, output, r, task.options.json), false};
}

Outcome repair_one(const FileTask &task, const Note &note)
{
    const std::string &file = task.file;
    const Options &options = task.options;
    const RepairOptions repair = repair_options(limits_for(options), note);
    const Findings findings = scan_pdf(file, repair.limits).findings;
    RepairPlan plan = plan_for(file, findings, repair, note);
    plan_misread(plan, verify_for(file, repair.limits, note));
    if (!options.map.empty())
        apply_glyph_edits(plan, map_edits(plan, task.map, options.map));
    const std::string output = repair_output_path(file);
    const RepairReport r = repair_pdf_checked(file, output, plan, repair);
    return {r.left == 0 && r.unread_misread == 0 ? 0 : 1, repair_line(file, output, r, options.json), false};
}

Outcome glyphs_one(const FileTask &task, const Note &note)
{
    const Limits limits = limits_for(task.options);
    const Findings findings = scan_pdf(task.file, limits).findings;
    const RepairPlan plan = plan_for(task.file, findings, repair_options(limits, note), note);
    const std::vector<ReviewGlyph> glyphs = review_glyphs(plan, {.guessed = task.options.guessed});
    if (!task.images.empty())
        save_glyph_images(task.file, plan, glyphs, task.images, limits);
    return {findings.empty() ? 0 : 1, glyph_lines(task.file, plan, glyphs, task.options.json), false};
}

// Each input's folder for its glyphs' pictures: the one given for a single
// input, else a folder in it named as the file. Throws orvessa::Error when
// two inputs have one name.
std::vector<std::string> image_folders(const Options &options, const std::vector<Input> &inputs)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out(inputs.size());
    if (options.images.empty())
        return out;
    if (inputs.size() == 1) {
        out[0] = options.images;
        return out;
    }
    std::map<std::string, std::string> taken;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string name = fs::path(inputs[i].path).filename().string();
        const auto [it, fresh] = taken.emplace(name, inputs[i].path);
        if (!fresh)
            throw Error("--images pone los glifos de cada archivo en una carpeta con su nombre, y " + it->second +
                        " y " + inputs[i].path + " se llaman igual");
        out[i] = (fs::path(options.images) / name).string();
    }
    return out;
}

} // namespace

std::vector<int> copy_levels(const std::vector<Input> &inputs,
                             std::string (*output_path)(const std::string &))
{
    const std::size_t n = inputs.size();
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i)
        index.emplace(file_key(inputs[i].path), i);

    // reader[i] = j when task i's copy replaces the file that task j reads.
    std::vector<std::optional<std::size_t>> reader(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto it = index.find(file_key(output_path(inputs[i].path)));
        if (it != index.end() && it->second != i)
            reader[i] = it->second;
    }

    // level(i) = 1 + level(reader[i]), 0 without a reader. Symlinks could
    // close a cycle, which no order satisfies: the walk just ends there.
    std::vector<int> level(n, -1);
    std::vector<std::size_t> seen_in_walk(n, n);
    for (std::size_t start = 0; start < n; ++start) {
        std::vector<std::size_t> chain;
        int base = -1;
        for (std::optional<std::size_t> cur = start; cur; cur = reader[*cur]) {
            if (level[*cur] >= 0) {
                base = level[*cur];
                break;
            }
            if (seen_in_walk[*cur] == start)
                break;
            seen_in_walk[*cur] = start;
            chain.push_back(*cur);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            level[*it] = ++base;
    }
    return level;
}

int run_command(const Options &options, const std::vector<Input> &inputs)
{
    Batch batch;
    for (const Input &in : inputs)
        batch.names.push_back(in.path);
    batch.jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    Outcome (*one)(const FileTask &, const Note &) = scan_one;
    switch (options.command) {
    case Command::scan:
        break;
    case Command::clean:
        batch.levels = copy_levels(inputs, clean_output_path);
        one = clean_one;
        break;
    case Command::repair:
        batch.levels = copy_levels(inputs, repair_output_path);
        one = repair_one;
        break;
    case Command::glyphs:
        one = glyphs_one;
        break;
    }

    // A map that does not parse or fit the inputs, and pictures that would
    // overwrite each other, stop the run before any file is read.
    std::vector<std::vector<MapLine>> map(inputs.size());
    std::vector<std::string> images;
    try {
        if (!options.map.empty())
            map = map_lines_by_input(read_glyph_map(options.map), inputs, options.map);
        images = image_folders(options, inputs);
    } catch (const Error &e) {
        std::fprintf(stderr, "orvessa-cli: %s\n", e.what());
        return 2;
    }

    const bool json = options.json;
    return run_in_order(batch, [&](std::size_t i, const Note &note) -> Outcome {
        const Input &in = inputs[i];
        if (in.error)
            return failure(in.path, *in.error, json);
        try {
            return one(FileTask{in.path, options, map[i], images[i]}, note);
        } catch (const std::exception &e) {
            return failure(in.path, e.what(), json);
        } catch (...) {
            return failure(in.path, "error desconocido", json);
        }
    });
}

} // namespace orvessa::cli

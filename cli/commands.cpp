#include "commands.h"

#include "clean.h"
#include "cores.h"
#include "error.h"
#include "glyph_map.h"
#include "glyph_review.h"
#include "glyphs.h"
#include "misread_places.h"
#include "misread_plan.h"
#include "repair.h"
#include "report.h"
#include "results.h"
#include "runner.h"
#include "scan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>

namespace orvessa::cli {

namespace {

// One input and what the command needs of it beside the options.
struct FileTask {
    std::string file;
    const Options &options;
    std::vector<MapLine> map;  // repair --map: this file's lines of the map
    std::string images;        // glyphs --images: the folder of this file's glyphs
};

// A file's outcome: its line as the options ask, and its JSON too for a
// results file.
Outcome outcome(int status, const Options &options, const std::function<std::string(bool json)> &line)
{
    Outcome o{status, line(options.json), false, {}};
    if (!options.results.empty())
        o.json = options.json ? o.line : line(true);
    return o;
}

Outcome failure(const std::string &file, const std::string &message, const Options &options)
{
    Outcome o = outcome(2, options, [&](bool json) { return error_line(file, message, json); });
    o.to_stderr = !options.json;
    return o;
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
    return outcome(found ? 1 : 0, options, [&](bool json) {
        return scan_line(file, r, plan ? &*plan : nullptr, json, verification ? &*verification : nullptr);
    });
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
    return outcome(r.remaining == 0 ? 0 : 1, task.options,
                   [&](bool json) { return clean_line(file, output, r, json); });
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
    return outcome(r.left == 0 && r.unread_misread == 0 ? 0 : 1, options,
                   [&](bool json) { return repair_line(file, output, r, json); });
}

// The pictures of the lying codes, where each first prints.
std::vector<MisreadPicture> misread_pictures(const std::string &file, const RepairPlan &plan,
                                             const Verification &v, const std::vector<MisreadRow> &rows,
                                             const Limits &limits)
{
    std::vector<MisreadPicture> out;
    if (rows.empty())
        return out;
    const FirstPlaces places = first_places(file, v, 3, limits);
    for (const MisreadRow &m : rows) {
        const int object = plan.fonts[static_cast<std::size_t>(m.font)].object;
        if (const auto at = places.find({object, m.code}); at != places.end())
            out.push_back({object, m.code, GlyphPlace{at->second.page, at->second.box, std::nullopt}});
    }
    return out;
}

Outcome glyphs_one(const FileTask &task, const Note &note)
{
    const Limits limits = limits_for(task.options);
    const Findings findings = scan_pdf(task.file, limits).findings;
    RepairPlan plan = plan_for(task.file, findings, repair_options(limits, note), note);
    std::optional<Verification> verification;
    std::vector<MisreadRow> misread;
    if (task.options.verify) {
        verification = verify_for(task.file, limits, note);
        plan_misread(plan, *verification);
        misread = misread_rows(plan, *verification);
    }
    std::vector<ReviewGlyph> glyphs = review_glyphs(plan, {.guessed = task.options.guessed});
    // A guessed code found lying is a line of the lying codes.
    std::erase_if(glyphs, [&](const ReviewGlyph &g) {
        return g.guessed && plan.fonts[static_cast<std::size_t>(g.font)].verified.contains(g.code);
    });
    if (!task.images.empty())
        save_glyph_images(task.file, plan, glyphs, task.images, limits,
                          verification ? misread_pictures(task.file, plan, *verification, misread, limits)
                                       : std::vector<MisreadPicture>{});
    const bool found = !findings.empty() || (verification && !verification->fonts.empty());
    return {found ? 1 : 0,
            glyph_lines(task.file, plan, glyphs, task.options.json, verification ? &misread : nullptr), false, {}};
}

// Each input's folder for its glyphs' pictures: the one given for a single
// input, else a folder in it named as the file; none without --images.
// Throws orvessa::Error when two inputs have one name.
std::vector<std::string> image_folders(const Options &options, const std::vector<Input> &inputs)
{
    namespace fs = std::filesystem;
    if (options.images.empty())
        return {};
    std::vector<std::string> out(inputs.size());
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

namespace {

const char *command_name(Command c)
{
    switch (c) {
    case Command::scan:
        return "scan";
    case Command::clean:
        return "clean";
    case Command::repair:
        return "repair";
    case Command::glyphs:
        break;
    case Command::report:
        return "report";
    }
    return "glyphs";
}

// The inputs a run still has to read: all, or with a results file, those
// that it holds no line for, by path, size and modification time.
struct Resume {
    std::unique_ptr<ResultsFile> results;
    std::vector<Stamp> stamps;      // of every input, with a results file
    std::vector<std::size_t> todo;  // indexes of inputs
    int status = 0;                 // the highest of the lines already there
};

Resume resume(const Options &options, const std::vector<Input> &inputs)
{
    Resume r;
    if (options.results.empty()) {
        r.todo.resize(inputs.size());
        std::iota(r.todo.begin(), r.todo.end(), std::size_t{0});
        return r;
    }
    r.results = std::make_unique<ResultsFile>(options.results, command_name(options.command));
    r.stamps.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        r.stamps.push_back(stamp_of(inputs[i].path));
        const Answer *a = r.results->answer(inputs[i].path);
        if (a && a->stamp == r.stamps.back())
            r.status = std::max(r.status, a->status);
        else
            r.todo.push_back(i);
    }
    if (const std::size_t done = inputs.size() - r.todo.size(); done > 0)
        std::fprintf(stderr, "orvessa-cli: %zu de %zu archivo(s) ya tienen su línea en %s; quedan %zu\n", done,
                     inputs.size(), options.results.c_str(), r.todo.size());
    return r;
}

} // namespace

int run_command(const Options &options, const std::vector<Input> &inputs)
{
    // A map that does not parse or fit the inputs, pictures that would
    // overwrite each other and a results file that cannot be taken stop the
    // run before any file is read.
    std::vector<std::vector<MapLine>> map;
    std::vector<std::string> images;
    Resume todo;
    try {
        if (!options.map.empty())
            map = map_lines_by_input(read_glyph_map(options.map), inputs, options.map);
        images = image_folders(options, inputs);
        todo = resume(options, inputs);
    } catch (const Error &e) {
        std::fprintf(stderr, "orvessa-cli: %s\n", e.what());
        return 2;
    }
    if (todo.todo.empty())
        return todo.status;

    Batch batch;
    batch.count = todo.todo.size();
    batch.name = [&](std::size_t k) { return inputs[todo.todo[k]].path; };
    // Only the copies' order needs the inputs left apart.
    std::vector<Input> left;
    if (options.command == Command::clean || options.command == Command::repair)
        for (const std::size_t i : todo.todo)
            left.push_back(inputs[i]);
    batch.jobs = options.jobs ? options.jobs : static_cast<unsigned>(usable_cores());

    Outcome (*one)(const FileTask &, const Note &) = scan_one;
    switch (options.command) {
    case Command::scan:
        break;
    case Command::clean:
        batch.levels = copy_levels(left, clean_output_path);
        one = clean_one;
        break;
    case Command::repair:
        batch.levels = copy_levels(left, repair_output_path);
        one = repair_one;
        break;
    case Command::glyphs:
        one = glyphs_one;
        break;
    case Command::report:  // run_report's, not a run over PDFs
        return 2;
    }
    left.clear();
    left.shrink_to_fit();

    ResultsFile *results = todo.results.get();
    const auto answer = [&](std::size_t i, const Note &note) -> Outcome {
        const Input &in = inputs[i];
        if (in.error)
            return failure(in.path, *in.error, options);
        try {
            static const std::vector<MapLine> no_map;
            return one(FileTask{in.path, options, map.empty() ? no_map : map[i], images.empty() ? "" : images[i]},
                       note);
        } catch (const std::exception &e) {
            return failure(in.path, e.what(), options);
        } catch (...) {
            return failure(in.path, "error desconocido", options);
        }
    };
    int status = run_in_order(batch, [&](std::size_t k, const Note &note) -> Outcome {
        const std::size_t i = todo.todo[k];
        // Once the results file takes no more lines, nothing more is read.
        if (results && !results->failure().empty())
            return {2, {}, false, {}};
        Outcome o = answer(i, note);
        if (results && !results->append(results_line(o.json, command_name(options.command), inputs[i].path,
                                                     todo.stamps[i], o.status)))
            o.status = 2;
        return o;
    });
    if (results && !results->sync()) {
        std::fprintf(stderr, "orvessa-cli: %s; los archivos que quedaban no se han leído\n",
                     results->failure().c_str());
        status = 2;
    }
    return std::max(status, todo.status);
}

} // namespace orvessa::cli

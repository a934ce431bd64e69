#include "commands.h"

#include "clean.h"
#include "error.h"
#include "repair.h"
#include "report.h"
#include "runner.h"
#include "scan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <thread>

namespace orvessa::cli {

namespace {

Outcome failure(const std::string &file, const std::string &message, bool json)
{
    return {2, error_line(file, message, json), !json};
}

// The limits of one file: its time counts from its start, and covers every
// step of the command together. A repair, or a scan that plans one, takes
// the repair's own default.
Limits limits_for(const Options &options)
{
    Limits limits;
    const bool repairs = options.command == Command::repair || options.plan;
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

Outcome scan_one(const std::string &file, const Options &options, const Note &note)
{
    const Limits limits = limits_for(options);
    const ScanResult r = scan_pdf(file, limits);
    std::optional<RepairPlan> plan;
    if (options.plan)
        plan = plan_for(file, r.findings, repair_options(limits, note), note);
    return {r.findings.empty() ? 0 : 1, scan_line(file, r, plan ? &*plan : nullptr, options.json), false};
}

Outcome clean_one(const std::string &file, const Options &options, const Note &)
{
    CleanOptions clean;
    clean.limits = limits_for(options);
    ScanResult scan = scan_pdf(file, clean.limits);
    clean.pens = std::move(scan.pens);
    const std::string output = clean_output_path(file);
    const CleanReport r = clean_pdf_checked(file, output, scan.findings, clean);
    return {r.remaining == 0 ? 0 : 1, clean_line(file, output, r, options.json), false};
}

Outcome repair_one(const std::string &file, const Options &options, const Note &note)
{
    const RepairOptions repair = repair_options(limits_for(options), note);
    const Findings findings = scan_pdf(file, repair.limits).findings;
    const RepairPlan plan = plan_for(file, findings, repair, note);
    const std::string output = repair_output_path(file);
    const RepairReport r = repair_pdf_checked(file, output, plan, repair);
    return {r.left == 0 ? 0 : 1, repair_line(file, output, r, options.json), false};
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

    Outcome (*one)(const std::string &, const Options &, const Note &) = scan_one;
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
    }

    const bool json = options.json;
    return run_in_order(batch, [&](std::size_t i, const Note &note) -> Outcome {
        const Input &in = inputs[i];
        if (in.error)
            return failure(in.path, *in.error, json);
        try {
            return one(in.path, options, note);
        } catch (const std::exception &e) {
            return failure(in.path, e.what(), json);
        } catch (...) {
            return failure(in.path, "error desconocido", json);
        }
    });
}

} // namespace orvessa::cli

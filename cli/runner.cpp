/*
 * Runs a batch of tasks on a pool of threads and prints their outcomes in task order from the
 * calling thread, while one progress line on stderr shows the count, the rate, the time left and
 * the latest note. Tasks start in level order, each held back until enough tasks have finished.
 * The workers and the printing loop share one mutex and condition variable. These guard the next
 * start index, the finished count, the unprinted outcomes and the notes, and every change wakes
 * all waiters. The progress line is wiped before any outcome is printed, so the two never mix.
 */
#include "runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <map>
#include <numeric>
#include <optional>
#include <thread>
#include <unistd.h>

namespace orvessa::cli {

namespace {

// "12,5" for 12.46: one decimal, with a comma, whatever the locale.
std::string one_decimal(double x)
{
    // Rounding once to tenths keeps the carry right: 12.46 gives 125 tenths, "12,5", and 9.96
    // gives 100, "10,0".
    const long long tenths = std::llround(x * 10);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

std::string duration_text(double seconds)
{
    // Rounded before splitting, so 3725.4 gives "1 h 2 min" and 59.6 gives "1 min 0 s".
    const long long s = std::llround(seconds);
    if (s >= 3600)
        return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
    if (s >= 60)
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s) + " s";
}

} // namespace

std::string progress_count(std::size_t done, std::size_t total, double seconds)
{
    std::string text = std::to_string(done) + "/" + std::to_string(total);
    if (done == 0 || seconds <= 0)
        return text;
    // The time left assumes the rate so far holds: 7 done in 2.8 s is 2,5 per second, and 3 left
    // take 1.2 s, "quedan 1 s".
    const double rate = static_cast<double>(done) / seconds;
    text += " · " + one_decimal(rate) + " archivos/s";
    if (done < total)
        text += " · quedan " + duration_text(static_cast<double>(total - done) / rate);
    return text;
}

namespace {

// "[done/total · rate · time left] name: note" kept on one line of the
// terminal with \r; wiped before any other line is written so the two never
// mix.
class Progress {
public:
    explicit Progress(std::size_t total)
        : total_(total), on_(::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now())
    {
    }

    void show(std::size_t done, const std::string &name = {}, const std::string &note = {})
    {
        // A lone file has nothing to count; only a note is worth a line.
        if (!on_ || (total_ < 2 && note.empty()))
            return;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        // \r goes back to the start of the line and \033[K clears to its end, so a shorter text
        // leaves no tail of the previous one.
        std::string text = "\r\033[K[" + progress_count(done, total_, elapsed.count()) + "]";
        if (!name.empty())
            text += ' ';
        // Control characters in a name become '?' so that they cannot move the cursor or break the
        // line.
        for (const char c : name)
            text += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        if (!note.empty())
            text += ": " + note;
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }

    void wipe()
    {
        if (!shown_)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    std::size_t total_;
    bool on_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
};

void print(const Outcome &o)
{
    if (o.line.empty())
        return;
    std::FILE *to = o.to_stderr ? stderr : stdout;
    std::fwrite(o.line.data(), 1, o.line.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

int run_in_order(const Batch &batch, const std::function<Outcome(std::size_t, const Note &)> &task)
{
    const std::size_t count = batch.count;
    // Empty levels put every task on level 0.
    auto level = [&](std::size_t i) { return batch.levels.empty() ? 0 : batch.levels[i]; };

    // Start order: by level, then as given. gate[k] is how many tasks must
    // have finished before the k-th may start: all those of lower levels.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return level(a) < level(b); });
    std::vector<std::size_t> gate(count);
    for (std::size_t k = 0; k < count; ++k)
        gate[k] = k > 0 && level(order[k]) == level(order[k - 1]) ? gate[k - 1] : k;

    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0, finished = 0, last_finished = 0;
    // Only those done and not printed yet, and those running with a note:
    // a batch of a million files holds no more than that for them.
    std::map<std::size_t, Outcome> results;
    // The task that changed its note last, while it runs and has one.
    std::map<std::size_t, std::string> notes;
    std::optional<std::size_t> noted;
    std::size_t note_changes = 0;

    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            // next == count is tested first so that gate[next] is never read past its end. Tasks
            // are taken strictly in order, so a gated task holds back every task after it.
            changed.wait(lock, [&] { return next == count || finished >= gate[next]; });
            if (next == count)
                return;
            const std::size_t i = order[next++];
            // The lock is released while the task runs. The note takes the lock by itself, so
            // calling it from the task cannot deadlock.
            lock.unlock();
            const Note note = [&, i](const std::string &text) {
                const std::lock_guard guard(m);
                // Repeating the same text wakes nobody and causes no redraw.
                if (notes[i] == text)
                    return;
                notes[i] = text;
                noted = i;
                ++note_changes;
                changed.notify_all();
            };
            Outcome o = task(i, note);
            lock.lock();
            results.emplace(i, std::move(o));
            // The finished task's note goes, so that the progress line no longer shows it.
            notes.erase(i);
            if (noted == i)
                noted.reset();
            ++finished;
            last_finished = i;
            changed.notify_all();
        }
    };

    // At least one thread and no more than there are tasks; for an empty batch this gives none,
    // and the printing loop below never runs.
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(std::max(batch.jobs, 1u), count));
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);

    Progress progress(count);
    progress.show(0);
    int status = 0;
    std::size_t shown_done = 0, shown_changes = 0;
    for (std::size_t printed = 0; printed < count;) {
        std::vector<Outcome> ready;
        std::size_t done, changes;
        std::string name, note;
        {
            std::unique_lock lock(m);
            changed.wait(lock, [&] {
                return results.contains(printed) || finished != shown_done || note_changes != shown_changes;
            });
            // Takes the unbroken run of outcomes starting at printed from the ordered map and
            // stops at the first gap.
            for (auto it = results.begin(); it != results.end() && it->first == printed; ++printed) {
                ready.push_back(std::move(it->second));
                it = results.erase(it);
            }
            done = finished;
            changes = note_changes;
            // Shows the last noted task while it still runs with a note; otherwise shows the name
            // of the task that finished last.
            if (const auto it = noted ? notes.find(*noted) : notes.end(); it != notes.end() && !it->second.empty()) {
                name = batch.name(*noted);
                note = it->second;
            } else if (finished > 0) {
                name = batch.name(last_finished);
            }
        }
        if (!ready.empty())
            progress.wipe();
        for (const Outcome &o : ready) {
            print(o);
            status = std::max(status, o.status);
        }
        // Redraws only when something changed and tasks remain, so the line stays clear after the
        // last outcome.
        if (printed < count && (done != shown_done || !ready.empty() || changes != shown_changes))
            progress.show(done, name, note);
        shown_done = done;
        shown_changes = changes;
    }
    progress.wipe();
    // A failed write anywhere on stdout shows up here once and turns the status into 2.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("orvessa-cli: no se pudo escribir la salida\n", stderr);
        status = 2;
    }
    return status;
}

} // namespace orvessa::cli

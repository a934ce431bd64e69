/*
 * Hands out the work of recognising unknown glyphs to several threads under one mutex. next gives
 * either an index job, a few pages whose lines still-needy glyphs lack, or the best-scoring line
 * to read, and blocks while nothing can be picked but jobs are out. Workers answer with add_lines
 * or report, each of which ends one job in flight and wakes the waiters. Readings become votes in
 * each glyph's context and alone tallies, and deferred words are read as soon as the glyphs around
 * them settle. finish reads the words left over, and results turns the tallies into recognitions.
 */
#include "glyph_schedule.h"

#include <algorithm>
#include <map>

namespace orvessa::glyphs {

namespace {

// Pages indexed by one job: the text extraction of a page costs far less
// than reading one of its lines, so a few at once.
constexpr int kPagesPerJob = 4;

// Counts the chars a reading can be checked against: known, unflagged and not a plain space. pick
// uses the count to break ties between lines.
int readable_chars(const GlyphLine &l)
{
    int n = 0;
    for (const LineChar &c : l.chars)
        n += c.glyph < 0 && !c.flagged && c.c != ' ';
    return n;
}

// Readings are asked for until the text has kEnoughVotes of them, and
// while it has none up to kMaxVotes.
int target_votes(int votes)
{
    // With fewer than kEnoughVotes the target is kEnoughVotes; once that many are in without a
    // clear decision, more are asked for, up to kMaxVotes.
    return votes >= kEnoughVotes ? kMaxVotes : kEnoughVotes;
}

} // namespace

Schedule::Schedule(const std::vector<UnknownGlyph> &glyphs, int page_count)
    : glyphs_(glyphs.size()), by_page_(static_cast<std::size_t>(page_count)),
      glyphs_on_page_(static_cast<std::size_t>(page_count)), page_indexed_(static_cast<std::size_t>(page_count))
{
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        glyphs_[g].font = glyphs[g].font;
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        for (const GlyphOccurrence &o : glyphs[g].occurrences) {
            // Occurrences outside the page range are dropped and do not count toward occurrences.
            if (o.page < 1 || o.page > page_count)
                continue;
            const auto p = static_cast<std::size_t>(o.page - 1);
            by_page_[p].push_back(PageOccurrence{o.box, static_cast<int>(g)});
            ++glyphs_[g].occurrences;
            // Each page lists a glyph once, so pages_left and pages_open count distinct pages, not
            // occurrences.
            if (glyphs_on_page_[p].empty() || glyphs_on_page_[p].back() != static_cast<int>(g)) {
                if (std::find(glyphs_on_page_[p].begin(), glyphs_on_page_[p].end(), static_cast<int>(g)) ==
                    glyphs_on_page_[p].end()) {
                    glyphs_on_page_[p].push_back(static_cast<int>(g));
                    // pages_left falls as add_lines receives a page, and pages_open falls as pick
                    // hands the page out.
                    ++glyphs_[g].pages_left;
                    ++glyphs_[g].pages_open;
                }
            }
        }
}

bool Schedule::settled(const Glyph &g) const
{
    return g.context.votes() >= kEnoughVotes && g.context.decide(kMinVotes, kMinAgreement);
}

bool Schedule::wants_context(const Glyph &g) const
{
    // Lines that fail their check count against the cap too: a font whose
    // readable chars lie costs a few lines a glyph, not every line.
    if (settled(g) || g.context.votes() + g.failed >= kMaxVotes)
        return false;
    // A deferred word may wait for ever on another glyph: it counts for
    // little.
    return g.context.votes() + g.pending + std::min(g.provisional, kMinVotes) < target_votes(g.context.votes());
}

// Alone only when no line can ever read it in context.
bool Schedule::wants_alone(const Glyph &g) const
{
    // Any context vote, pending or unread line, or unindexed page of the glyph rules out reading
    // it alone.
    if (g.context.votes() > 0 || g.pending > 0 || g.unread > 0 || g.pages_left > 0)
        return false;
    const int votes = g.alone.votes();
    if (votes >= kEnoughVotes && g.alone.decide(kMinVotes, kMinAgreement))
        return false;
    return votes + g.pending_alone < target_votes(votes);
}

bool Schedule::needs_pages(const Glyph &g) const
{
    // Pages are indexed for a glyph only once no unread line of it is left to hand out and some
    // page of it is still unassigned.
    return g.pages_open > 0 && g.unread == 0 && wants_context(g);
}

int Schedule::score(const Line &l) const
{
    int s = 0;
    for (const auto &[g, n] : l.counts) {
        const Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        // Each glyph counts once, however often the line draws it; a context line scores the
        // glyphs that want context, and any other line scores those that want to be read alone.
        s += l.context ? wants_context(glyph) : wants_alone(glyph);
    }
    return s;
}

std::optional<Job> Schedule::pick()
{
    std::vector<bool> needy(glyphs_.size());
    bool any = false;
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
        any |= needy[g] = needs_pages(glyphs_[g]);
    if (any) {
        Job job;
        job.kind = Job::Kind::index;
        // Pages are taken greedily, each with the most needy glyphs, and a page's glyphs stop
        // counting once it is taken. If page A holds glyphs 1 and 2, B holds 1 and C holds 3, then
        // A scores 2 and is taken; after that B scores 0 and C scores 1, so C is taken and B is
        // left for a later job.
        while (static_cast<int>(job.pages.size()) < kPagesPerJob) {
            int best = -1, best_score = 0;
            for (std::size_t p = 0; p < by_page_.size(); ++p) {
                if (page_indexed_[p])
                    continue;
                int s = 0;
                for (const int g : glyphs_on_page_[p])
                    s += needy[static_cast<std::size_t>(g)];
                // The comparison is strict, so ties go to the lower page and a page scoring 0 is
                // never taken.
                if (s > best_score) {
                    best = static_cast<int>(p);
                    best_score = s;
                }
            }
            if (best < 0)
                break;
            page_indexed_[static_cast<std::size_t>(best)] = true;
            for (const int g : glyphs_on_page_[static_cast<std::size_t>(best)]) {
                needy[static_cast<std::size_t>(g)] = false;
                --glyphs_[static_cast<std::size_t>(g)].pages_open;
            }
            job.pages.push_back(best);
        }
        if (!job.pages.empty())
            return job;
    }

    int best = -1, best_score = 0, best_checks = 0;
    bool best_preferred = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line &l = lines_[i];
        if (l.taken)
            continue;
        const int s = score(l);
        const bool preferred = l.line.page == preferred_page_;
        const int checks = readable_chars(l.line);
        // The highest score wins; on equal scores the caller's open page wins, then the line with
        // more checkable chars. A line scoring 0 is never picked, so when no glyph wants anything
        // the result is nothing.
        if (s > best_score || (s == best_score && s > 0 && (preferred > best_preferred ||
                                                             (preferred == best_preferred && checks > best_checks)))) {
            best = static_cast<int>(i);
            best_score = s;
            best_preferred = preferred;
            best_checks = checks;
        }
    }
    if (best < 0)
        return std::nullopt;
    Line &l = lines_[static_cast<std::size_t>(best)];
    l.taken = true;
    // Moving the counts from unread to pending lets wants_context and wants_alone see them as
    // votes already under way.
    for (const auto &[g, n] : l.counts) {
        Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        (l.context ? glyph.unread : glyph.unread_alone) -= n;
        (l.context ? glyph.pending : glyph.pending_alone) += n;
    }
    Job job;
    job.kind = Job::Kind::line;
    job.line = best;
    job.what = l.line;
    // Only glyphs with a context decision are passed as anchors; settled is not required.
    for (const auto &[g, n] : l.counts)
        if (const auto v = glyphs_[static_cast<std::size_t>(g)].context.decide(kMinVotes, kMinAgreement))
            job.anchors.emplace(g, v->text);
    return job;
}

Anchors Schedule::anchors() const
{
    Anchors out;
    for (std::size_t g = 0; g < glyphs_.size(); ++g)
        if (const auto v = glyphs_[g].context.decide(kMinVotes, kMinAgreement))
            out.emplace(static_cast<int>(g), v->text);
    return out;
}

void Schedule::resolve_deferred()
{
    // Passes repeat until none reads a word, because a word read now can settle a glyph that the
    // next word needs.
    for (bool more = true; more;) {
        more = false;
        const Anchors known = anchors();
        for (std::optional<Word> &w : deferred_) {
            // A word still holding more than one undecided glyph waits.
            if (!w || unknown_glyphs(*w, known) > 1)
                continue;
            // Its glyphs stop counting it as provisional before its reads become votes.
            for (const WordChar &c : w->chars)
                if (c.glyph >= 0)
                    --glyphs_[static_cast<std::size_t>(c.glyph)].provisional;
            for (const GlyphRead &r : resolve(*w, known, false))
                glyphs_[static_cast<std::size_t>(r.glyph)].context.add(r.text);
            w.reset();
            more = true;
        }
    }
}

Job Schedule::next(int preferred_page)
{
    std::unique_lock lock(m_);
    for (;;) {
        // After a failure, each caller gets an empty job of Kind::none.
        if (failure_)
            return {};
        preferred_page_ = preferred_page;
        if (std::optional<Job> job = pick()) {
            ++in_flight_;
            return std::move(*job);
        }
        // Nothing to pick and no job out means no more work can appear, so every other waiter is
        // woken to end too.
        if (in_flight_ == 0) {
            changed_.notify_all();
            return {};
        }
        // Otherwise this waits for add_lines, report or fail to change the state.
        changed_.wait(lock);
    }
}

void Schedule::add_lines(const std::vector<int> &pages, std::vector<GlyphLine> lines)
{
    const std::lock_guard lock(m_);
    // Each glyph on an indexed page has one page fewer left, even when none of the page's lines
    // holds it.
    for (const int p : pages)
        for (const int g : glyphs_on_page_[static_cast<std::size_t>(p)])
            --glyphs_[static_cast<std::size_t>(g)].pages_left;
    for (GlyphLine &gl : lines) {
        Line l;
        l.context = gl.in_context();
        for (const LineChar &c : gl.chars) {
            if (c.glyph < 0)
                continue;
            const auto it = std::find_if(l.counts.begin(), l.counts.end(), [&](const auto &e) { return e.first == c.glyph; });
            if (it == l.counts.end())
                l.counts.emplace_back(c.glyph, 1);
            else
                ++it->second;
        }
        // The glyph's unread count grows with its occurrences in the line, in the context or alone
        // count as the line is.
        for (const auto &[g, n] : l.counts)
            (l.context ? glyphs_[static_cast<std::size_t>(g)].unread : glyphs_[static_cast<std::size_t>(g)].unread_alone) += n;
        l.line = std::move(gl);
        lines_.push_back(std::move(l));
    }
    // This pairs with the increment in next for the index job.
    --in_flight_;
    changed_.notify_all();
}

void Schedule::report(int line, const LineReading &reading)
{
    const std::lock_guard lock(m_);
    const Line &l = lines_[static_cast<std::size_t>(line)];
    for (const auto &[g, n] : l.counts) {
        Glyph &glyph = glyphs_[static_cast<std::size_t>(g)];
        (l.context ? glyph.pending : glyph.pending_alone) -= n;
    }
    // Only untrusted context lines count as failed, and failed votes count toward the kMaxVotes
    // cap in wants_context.
    if (!reading.trusted && !reading.isolated)
        for (const auto &[g, n] : l.counts)
            glyphs_[static_cast<std::size_t>(g)].failed += n;
    if (reading.trusted) {
        // kept is the index a SingleLine gets if it is pushed below.
        const int kept = static_cast<int>(single_lines_.size());
        for (const GlyphRead &r : reading.reads) {
            Glyph &glyph = glyphs_[static_cast<std::size_t>(r.glyph)];
            (reading.isolated ? glyph.alone : glyph.context).add(r.text);
            // A glyph drawn once in the whole document, read here with some text, remembers this
            // line for single_reading.
            if (!reading.isolated && glyph.occurrences == 1 && !r.text.empty())
                glyph.single_line = kept;
        }
        // Kept once for all the glyphs drawn once that it read.
        if (std::any_of(reading.reads.begin(), reading.reads.end(),
                        [&](const GlyphRead &r) { return glyphs_[static_cast<std::size_t>(r.glyph)].single_line == kept; }))
            single_lines_.push_back(SingleLine{reading.reads, reading.checked, reading.agreeing});
        // Each glyph in a deferred word counts as provisional until resolve_deferred or finish
        // reads the word.
        for (const Word &w : reading.deferred) {
            for (const WordChar &c : w.chars)
                if (c.glyph >= 0)
                    ++glyphs_[static_cast<std::size_t>(c.glyph)].provisional;
            deferred_.emplace_back(w);
        }
        resolve_deferred();
    }
    --in_flight_;
    changed_.notify_all();
}

void Schedule::fail(std::exception_ptr e)
{
    const std::lock_guard lock(m_);
    // Only the first failure is kept; a later one still wakes the waiters.
    if (!failure_)
        failure_ = std::move(e);
    changed_.notify_all();
}

std::exception_ptr Schedule::failure() const
{
    const std::lock_guard lock(m_);
    return failure_;
}

double Schedule::progress() const
{
    const std::lock_guard lock(m_);
    if (glyphs_.empty())
        return 1;
    double sum = 0;
    for (const Glyph &g : glyphs_) {
        // A glyph is complete when settled, or when no more lines would be read for it and none
        // are pending; otherwise its votes earn up to 0.95 of a share as they approach kMinVotes.
        const bool more = (wants_context(g) && (g.unread > 0 || g.pages_left > 0)) || (wants_alone(g) && g.unread_alone > 0);
        if (settled(g) || (!more && g.pending == 0 && g.pending_alone == 0))
            sum += 1;
        else
            sum += 0.95 * std::min(g.context.votes() + g.alone.votes(), kMinVotes) / kMinVotes;
    }
    // The maximum is kept so the reported progress never goes back. For two glyphs, one complete
    // and the other at half of kMinVotes, the sum is 1 + 0.475, so progress is 0.7375.
    reported_ = std::max(reported_, sum / static_cast<double>(glyphs_.size()));
    return reported_;
}

void Schedule::finish()
{
    const std::lock_guard lock(m_);
    // The anchors are taken once, so words read in this pass do not help each other.
    const Anchors known = anchors();
    for (std::optional<Word> &w : deferred_) {
        if (!w)
            continue;
        // Passing true reads the word whatever number of glyphs in it are still undecided.
        for (const GlyphRead &r : resolve(*w, known, true))
            glyphs_[static_cast<std::size_t>(r.glyph)].context.add(r.text);
        w.reset();
    }
}

std::optional<Recognition> Schedule::single_reading(int glyph, const Anchors &known) const
{
    const Glyph &g = glyphs_[static_cast<std::size_t>(glyph)];
    // Only for a glyph drawn once whose one context vote came from a recorded trusted line.
    if (g.occurrences != 1 || g.context.votes() != 1 || g.single_line < 0)
        return std::nullopt;
    const SingleLine &l = single_lines_[static_cast<std::size_t>(g.single_line)];
    std::optional<std::u32string> own;
    // The line's own checks are extended with its other glyphs whose decided text is known, and
    // the reading stays clear only while all of them agree.
    int checked = l.checked;
    bool clear = l.agreeing == l.checked;
    for (const GlyphRead &r : l.reads) {
        if (r.glyph == glyph) {
            own = r.text;
            continue;
        }
        const auto k = known.find(r.glyph);
        if (r.text.empty() || k == known.end())
            continue;
        ++checked;
        clear = clear && same_text(r.text, k->second);
    }
    // The glyph must also have read as one letter of a script, with at least kMinSingleContext
    // checks behind it.
    if (!own || own->size() != 1 || !is_script_letter(own->front()) || !clear || checked < kMinSingleContext)
        return std::nullopt;
    return Recognition{*own, 1, 1, false};
}

std::vector<std::optional<Recognition>> Schedule::results() const
{
    const std::lock_guard lock(m_);
    const Anchors known = anchors();
    std::vector<std::optional<Recognition>> out(glyphs_.size());
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        const Glyph &g = glyphs_[i];
        // A context decision comes first, then the single reading; the alone tally is used only
        // for a glyph with no context votes, with kMinIsolatedVotes as its minimum.
        if (const auto v = g.context.decide(kMinVotes, kMinAgreement))
            out[i] = Recognition{v->text, v->votes, v->agreeing, false};
        else if (const auto one = single_reading(static_cast<int>(i), known))
            out[i] = one;
        else if (g.context.votes() == 0)
            if (const auto a = g.alone.decide(kMinIsolatedVotes, kMinAgreement))
                out[i] = Recognition{a->text, a->votes, a->agreeing, true};
    }
    // A font draws a character with one glyph, nearly always: when several
    // of its glyphs read as one text, at most one is likely that
    // character's (a model of the wrong script reads many shapes as the
    // same letter), and each keeps it only on kEnoughVotes unanimous votes.
    std::map<std::pair<int, std::u32string>, int> sharing;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i])
            ++sharing[{glyphs_[i].font, out[i]->text}];
    // Counts come from the results before any are dropped. If glyphs 3 and 7 of one font both read
    // as the same letter, glyph 3 with kEnoughVotes unanimous votes keeps it, while glyph 7 with
    // one dissenting vote is dropped; two unanimous ones would both stay.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] && sharing[{glyphs_[i].font, out[i]->text}] > 1 &&
            (out[i]->votes < kEnoughVotes || out[i]->agreeing < out[i]->votes))
            out[i].reset();
    return out;
}

} // namespace orvessa::glyphs

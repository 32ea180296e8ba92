// SPDX-License-Identifier: MIT
#include "skillcontentreview.h"

#include "platform/net/inflight.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

// Fetches a skill's files, has them read on a worker and turns the result into the texts the
// inspector shows. run() resets the state and awaits review(), which fills m_blobs through a
// pointer and passes the bytes on to read(). Both cancel() and clear() cancel the current token
// and put a new one in its place, so a run that resumes later finds its own token cancelled and
// leaves the members alone.
const QString reviewFailedText = u"The files couldn't be reviewed: "_s;

// Pairs each path with its bytes by sha, so files with equal content share one blob. The blobs
// must be complete by then: review() calls this only after the fetch reported no failure.
QList<ContentReview::File> reviewFiles(const QList<SkillSourceFile> &files, const VerifiedBlobs &blobs)
{
    QList<ContentReview::File> reviewed;
    for (const SkillSourceFile &file : files)
        reviewed.append({file.path, blobs.value(file.sha)});
    return reviewed;
}

} // namespace

SkillContentReview::SkillContentReview(QObject *parent)
    : QObject(parent)
    , m_status(new OperationStatus(this))
{
}

QString SkillContentReview::summary() const
{
    return m_result ? summaryOf(*m_result) : QString();
}

QString SkillContentReview::summaryOf(const ContentReview::Result &result)
{
    QStringList lines;
    const qsizetype look = result.count(ContentReview::worthALook);
    const qsizetype record = result.count(ContentReview::forTheRecord);
    const QStringList unreviewed = result.unreviewed();
    // Findings take precedence over the "nothing found" texts; files that couldn't be reviewed are
    // then named only by the lines further down.
    if (!result.findings.isEmpty())
        lines.append(u"%1 worth a look, %2 for the record."_s.arg(look).arg(record));
    // "Nothing found" only when every file was read to its end.
    else if (unreviewed.isEmpty())
        lines.append(u"No hidden characters, hidden comments, download-and-run lines or credential paths found."_s);
    else
        lines.append(u"Nothing found in the files reviewed, but %1 not reviewed: look at %2 yourself."_s.arg(
            unreviewed.size() == 1 ? u"1 file was"_s : u"%1 files were"_s.arg(unreviewed.size()),
            unreviewed.size() == 1 ? u"it"_s : u"them"_s));
    for (const QStringList *files : {&result.binaryFiles, &result.unfinishedFiles}) {
        for (const QString &file : *files)
            lines.append(file + u": can't be reviewed here"_s);
    }
    for (const QString &archive : result.archives)
        lines.append(archive + u": an archive, listed but not unpacked or reviewed"_s);
    for (const QString &link : result.links)
        lines.append(link + u": a link, not followed"_s);
    return lines.join(u'\n');
}

// A missing result gives the same text as a complete one, so the wording doesn't prove that a
// review ran; finished() does.
QString SkillContentReview::acknowledgementOf(
    const std::optional<ContentReview::Result> &result, const QString &reviewed)
{
    const QStringList unreviewed = result ? result->unreviewed() : QStringList();
    if (unreviewed.isEmpty())
        return u"I've reviewed %1 and understand agent skills may run code later."_s.arg(reviewed);
    // At most five names are spelled out: with seven unreviewed files the list holds five names
    // and then "2 more".
    QStringList named = unreviewed.mid(0, 5);
    if (unreviewed.size() > named.size())
        named.append(u"%1 more"_s.arg(unreviewed.size() - named.size()));
    // Both values go into a single arg() call, so a "%1" inside a file name is not taken for a
    // placeholder.
    return u"I've reviewed %1, including what Lumarin couldn't review (%2), and understand agent skills "
           u"may run code later."_s.arg(reviewed, named.join(u", "_s));
}

QCoro::Task<ContentReview::Result> SkillContentReview::read(QList<ContentReview::File> files)
{
    // The future is named: a temporary in the co_await expression would be destroyed twice (GCC 12).
    const QFuture<ContentReview::Result> reading
        = QtConcurrent::run([files = std::move(files)] { return ContentReview::review(files); });
    co_return co_await reading;
}

QString SkillContentReview::failureText(const SkillFailure &failure)
{
    return reviewFailedText + failure.description();
}

QCoro::Task<Expected<ContentReview::Result, SkillFailure>> SkillContentReview::review(SkillOrigin origin,
    QList<SkillSourceFile> files, QString token, VerifiedBlobs *blobs, int inFlight, Cancellation cancellation,
    std::function<void(qsizetype)> progress)
{
    QCoro::Task<std::optional<SkillFailure>> fetching
        = VerifiedFetch::fetch(std::move(origin), files, token, inFlight, blobs, cancellation, std::move(progress));
    if (const std::optional<SkillFailure> failure = co_await fetching)
        co_return Unexpected(*failure);
    // This check must come before `*blobs` is read: run() passes the address of m_blobs, and the
    // destructor cancels the token, so after a cancellation the pointer may lead nowhere.
    if (cancellation->isCancelled())
        co_return Unexpected(SkillFailure::platform(operationCanceledText()));
    QCoro::Task<ContentReview::Result> reading = read(reviewFiles(files, *blobs));
    ContentReview::Result result = co_await reading;
    // The worker gets no token and reads to the end even when cancelled meanwhile; its result is
    // dropped here.
    if (cancellation->isCancelled())
        co_return Unexpected(SkillFailure::platform(operationCanceledText()));
    co_return result;
}

QCoro::Task<> SkillContentReview::run(
    SkillInspection scan, SkillCandidate candidate, QString token, VerifiedBlobs known, int inFlight)
{
    const QString key = keyOf(scan, candidate);
    // A failed or cancelled review keeps its key but has neither a result nor a busy status, so
    // asking for the same skill again starts over.
    if (key == m_key && (m_status->busy() || m_result))
        co_return;
    // Comes before the members are filled, since it empties them, and before the token is copied
    // below, since it replaces it. `known` is a copy, so it survives even if it came from
    // verifiedBlobs().
    clear();
    m_key = key;
    m_blobs = std::move(known);
    // Every file is read: the skill's own size limit bounds them, and binaries are only listed.
    m_files = candidate.files;
    m_status->start();
    setProgress(u"Reviewing 0 of %1 files…"_s.arg(m_files.size()));

    QPointer<SkillContentReview> self(this);
    // This run's own token: m_cancellation may belong to a newer run by the time the await
    // returns.
    const Cancellation cancellation = m_cancellation;
    const qsizetype total = m_files.size();
    const auto progress = [self, total](qsizetype done) {
        if (self)
            self->setProgress(u"Reviewing %1 of %2 files…"_s.arg(done).arg(total));
    };
    QCoro::Task<Expected<ContentReview::Result, SkillFailure>> reviewing = review(
        {scan.repository, scan.commitSHA, candidate.path}, m_files, token, &m_blobs, inFlight, cancellation, progress);
    const Expected<ContentReview::Result, SkillFailure> result = co_await reviewing;
    // `self` is tested first, because no member may be touched once the object is gone. A
    // cancelled run ends silently: cancel() or clear() has already set the status, which may by
    // now describe another run.
    if (!self || cancellation->isCancelled())
        co_return;
    if (!result) {
        m_status->fail(failureText(result.error()));
        m_progress.clear();
        Q_EMIT changed();
        co_return;
    }
    // Stored before the status leaves busy, with changed() last, so its listeners find result,
    // status and progress in agreement.
    m_result = *result;
    m_status->succeed();
    m_progress.clear();
    Q_EMIT changed();
}

void SkillContentReview::cancel()
{
    // Without a running review nothing happens, so a finished result is kept.
    if (!m_status->busy())
        return;
    // The old token is cancelled before it is replaced: the running coroutine holds the old one,
    // and the next run needs one that isn't cancelled.
    m_cancellation->cancel();
    m_cancellation = CancellationToken::create();
    m_progress.clear();
    m_status->fail(reviewFailedText + operationCanceledText());
    Q_EMIT changed();
}

void SkillContentReview::clear()
{
    m_cancellation->cancel();
    m_cancellation = CancellationToken::create();
    m_key.clear();
    m_files.clear();
    m_blobs.clear();
    m_status->stop();
    m_status->clear();
    m_progress.clear();
    m_result.reset();
    Q_EMIT changed();
}

QString SkillContentReview::excerpt(const QString &file, int line) const
{
    // Findings name a file by path while the bytes are kept by sha, hence the detour through
    // m_files. An unknown path gives an empty string.
    for (const SkillSourceFile &source : m_files) {
        if (source.path == file)
            return ContentReview::excerpt(m_blobs.value(source.sha), line);
    }
    return {};
}

QVariantList SkillContentReview::findingList() const
{
    QVariantList list;
    if (m_result) {
        for (const ContentReview::Finding &finding : m_result->findings)
            list.append(QVariant::fromValue(finding));
    }
    return list;
}

void SkillContentReview::setProgress(const QString &progress)
{
    // An unchanged text emits nothing, which spares the bound properties a needless update.
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT changed();
}

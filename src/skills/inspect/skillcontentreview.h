// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/net/inflight.h"
#include "platform/operationstatus.h"
#include "skills/core/skillrecords.h"
#include "skills/inspect/contentreview.h"
#include "skills/source/verifiedfetch.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>

// The content review of the skill chosen in the inspector: its files fetched and proven, then read on
// a worker for what hides from a person. The proven bytes stay for the installation, which checks
// them once more instead of fetching them again.
class SkillContentReview : public QObject
{
    Q_OBJECT
    // Busy while the files are fetched and read; the error when that failed or was cancelled.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    Q_PROPERTY(bool done READ done NOTIFY changed FINAL)
    // Read to the end without error: what an installation or update of the reviewed files waits for.
    Q_PROPERTY(bool finished READ finished NOTIFY changed FINAL)
    Q_PROPERTY(QString progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList findings READ findingList NOTIFY changed FINAL)
    Q_PROPERTY(QString summary READ summary NOTIFY changed FINAL)
    // The acknowledgement's text, naming every file the review couldn't read.
    Q_PROPERTY(QString acknowledgement READ acknowledgement NOTIFY changed FINAL)

public:
    explicit SkillContentReview(QObject *parent = nullptr);

    // Fetches and proves every file of `candidate` (those already in `blobs` are proven again instead),
    // adding them to `blobs`, then reads them on a worker. `progress` hears how many files are proven.
    [[nodiscard]] static QCoro::Task<Expected<ContentReview::Result, SkillFailure>> review(SkillOrigin origin,
        QList<SkillSourceFile> files, QString token, VerifiedBlobs *blobs, int inFlight, Cancellation cancellation,
        std::function<void(qsizetype)> progress = {});
    // Reads files already in memory on a worker, so the window keeps drawing meanwhile.
    [[nodiscard]] static QCoro::Task<ContentReview::Result> read(QList<ContentReview::File> files);
    // What a review that couldn't fetch its files says.
    [[nodiscard]] static QString failureText(const SkillFailure &failure);
    // The lines below the findings: nothing found, or the files that can't be reviewed here and the
    // links that were not followed.
    [[nodiscard]] static QString summaryOf(const ContentReview::Result &result);
    // "I've reviewed the source and understand agent skills may run code later.", naming the files the
    // review couldn't read; `reviewed` says what was reviewed ("the source", "the changes").
    [[nodiscard]] static QString acknowledgementOf(
        const std::optional<ContentReview::Result> &result, const QString &reviewed = QStringLiteral("the source"));
    ~SkillContentReview() override { m_cancellation->cancel(); } // a fetch still running stops adding bytes

    [[nodiscard]] OperationStatus *status() const { return m_status; }
    [[nodiscard]] bool done() const { return m_result.has_value(); }
    [[nodiscard]] bool finished() const { return m_result && m_status->error().isEmpty() && !m_status->busy(); }
    // Whether the finished review is of this skill at this commit.
    [[nodiscard]] bool finishedFor(const SkillInspection &scan, const SkillCandidate &candidate) const
    {
        return finished() && m_key == keyOf(scan, candidate);
    }
    [[nodiscard]] QString progress() const { return m_progress; }
    [[nodiscard]] const std::optional<ContentReview::Result> &result() const { return m_result; }
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString acknowledgement() const { return acknowledgementOf(m_result, m_reviewedSubject); }
    // What the acknowledgement says was reviewed: "the source" unless its owner says otherwise.
    void setReviewedSubject(const QString &subject) { m_reviewedSubject = subject; }
    // Files already proven for the reviewed skill, for the installation.
    [[nodiscard]] const VerifiedBlobs &verifiedBlobs() const { return m_blobs; }

    // Reviews `candidate` of `scan` unless it is the one already reviewed or under review (then it
    // returns at once; `status` tells when that one ends). Otherwise returns once the review is over
    // (or replaced by a newer one). Files in `known`, already proven by the
    // caller, are not fetched again.
    QCoro::Task<> run(SkillInspection scan, SkillCandidate candidate, QString token, VerifiedBlobs known = {},
        int inFlight = InFlight::maxRequests);
    // Stops a running review at once, aborting its requests; it then ends with "Operation canceled".
    void cancel();
    // Forgets the review, as when the inspector closes or a new repository is inspected.
    void clear();
    // The lines around a finding, numbered, with invisible characters written out.
    Q_INVOKABLE [[nodiscard]] QString excerpt(const QString &file, int line) const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static QString keyOf(const SkillInspection &scan, const SkillCandidate &candidate)
    {
        return scan.repository + u'@' + scan.commitSHA + u':' + candidate.path;
    }
    [[nodiscard]] QVariantList findingList() const;
    void setProgress(const QString &progress);

    QString m_key; // repository, commit and skill path of the review
    QList<SkillSourceFile> m_files;
    VerifiedBlobs m_blobs;
    OperationStatus *m_status;
    QString m_progress;
    std::optional<ContentReview::Result> m_result;
    Cancellation m_cancellation = CancellationToken::create();
    QString m_reviewedSubject = QStringLiteral("the source");
};

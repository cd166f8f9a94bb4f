// A run of the window on a worker thread: the window stays responsive while the documents are
// processed, hears of each entry as it starts and ends, and can stop the run.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace inkveil::app {

class BatchRunner : public QObject {
    Q_OBJECT

  public:
    explicit BatchRunner(QObject* parent = nullptr);
    // A run still going is stopped and waited for.
    ~BatchRunner() override;

    // jobs: how many documents at once (1 for a word processor); instancePerDocument: a fresh
    // instance for every document. The factory must outlive the run.
    void Start(const JobSettings& settings, std::vector<std::string> entries,
               word::ApplicationFactory& factory, unsigned jobs, bool instancePerDocument);
    // No further entry is taken; those under way finish.
    void RequestStop();

    bool IsRunning() const { return running_; }
    bool StopRequested() const { return stop_.load(); }

  signals:
    void EntryStarted(qsizetype index, const QString& entry);
    // In list order. The failed entry has been written to the log.
    void EntryFinished(qsizetype index, bool failed);
    // The run has ended: taken entries were worked on (the first ones of the list), failed of
    // them failed. noInstance: no word processor could be started, and nothing was touched.
    void Finished(qsizetype taken, qsizetype failed, const QString& noInstance);

  private:
    void Work(JobSettings settings, word::ApplicationFactory& factory, unsigned jobs,
              bool instancePerDocument);
    void Join();

    std::vector<std::string> entries_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::thread worker_;
};

}  // namespace inkveil::app

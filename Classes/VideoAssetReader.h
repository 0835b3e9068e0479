#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Media/MediaTypes.h"

class MediaVideoReader;

// The texture path's second decoder: decodes the file's first video track on a thread of its own a
// few pictures ahead, and hands them out in presentation order. A taker waits for the next picture,
// so what it gets never depends on the thread's timing (replays stay the same). Main thread for all
// calls; the reader thread only fills the queue.
class VideoAssetReader
{
public:
    // The reader's status: the asset reader's numbers.
    enum Status : int
    {
        kUnknown = 0,
        kReading = 1,
        kCompleted = 2,
        kFailed = 3,
        kCancelled = 4,
    };

    ~VideoAssetReader();

    // Null with a reason when the file has no decodable video track.
    static std::unique_ptr<VideoAssetReader> Create(const std::string& path, std::string& error);

    // Pictures from 0 up to endSeconds (negative: the whole track).
    void SetTimeRange(double endSeconds) { m_EndSeconds = endSeconds; }
    bool StartReading();
    // The next picture, waiting for the thread; null when the track is over (status completed) or the
    // reader is not reading.
    MediaPictureRef CopyNextSample();
    // Restarts the reading at the key picture at or before seconds.
    void Restart(double seconds);
    void CancelReading();
    Status GetStatus() const;

private:
    VideoAssetReader() = default;
    void ReadLoop();
    void StopThread();
    // Reader thread only.
    std::shared_ptr<MediaPicture> RecycledPicture();

    // Pictures decoded ahead of the taker.
    static constexpr size_t kReadAhead = 3;
    // Free pictures kept for reuse (as many as can be out at once: those queued, the one held, the
    // one being decoded and the shown one's texture source).
    static constexpr size_t kRecycledPictures = kReadAhead + 3;

    std::unique_ptr<MediaVideoReader> m_Decoder;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<MediaPictureRef> m_Queue;
    struct PicturePool
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<MediaPicture>> free;
    };
    std::shared_ptr<PicturePool> m_Pool = std::make_shared<PicturePool>();
    double m_EndSeconds = -1.0;
    Status m_Status = kUnknown;
    bool m_ThreadDone = false; // the thread decoded its last picture
    bool m_StopThread = false;
};

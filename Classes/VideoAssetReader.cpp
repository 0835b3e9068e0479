/*
 * Decodes a movie's pictures on a background thread into a short queue and hands them to a taker
 * one at a time. One mutex guards the queue, the status and the two thread flags, and one
 * condition variable wakes both sides: the decoding loop when room appears or a stop is asked, the
 * taker when a picture arrives or the loop has ended. The decoder has no lock of its own, so it
 * may be moved to another time only after the thread is joined.
 */
#include "Classes/VideoAssetReader.h"

#include "Platform/Media/MediaVideoReader.h"

VideoAssetReader::~VideoAssetReader()
{
    StopThread();
}

std::unique_ptr<VideoAssetReader> VideoAssetReader::Create(const std::string& path, std::string& error)
{
    std::unique_ptr<MediaVideoReader> decoder = MediaVideoReader::Open(path, error);
    if (decoder == nullptr)
        return nullptr;
    std::unique_ptr<VideoAssetReader> reader(new VideoAssetReader());
    reader->m_Decoder = std::move(decoder);
    return reader;
}

bool VideoAssetReader::StartReading()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Status != kUnknown)
        return false;
    // Assigning over a running std::thread would end the process. The unknown status rules that
    // out: it holds only before the first start and after Restart has joined the old thread.
    m_Status = kReading;
    m_ThreadDone = false;
    m_StopThread = false;
    lock.unlock();
    m_Thread = std::thread([this] { ReadLoop(); });
    return true;
}

void VideoAssetReader::ReadLoop()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_StopThread || m_Queue.size() < kReadAhead; });
            if (m_StopThread)
                return;
        }
        std::shared_ptr<MediaPicture> picture = RecycledPicture();
        // Decoding runs without the lock, so the taker can go on emptying the queue meanwhile.
        const bool decoded = m_Decoder->ReadNext(*picture);
        // The end is inclusive: with an end of 10.0 a picture stamped 10.0 is queued, and one
        // stamped 10.04 is dropped and ends the loop.
        const bool inRange = decoded && (m_EndSeconds < 0.0 || picture->time <= m_EndSeconds);
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!inRange)
        {
            m_ThreadDone = true;
            m_Changed.notify_all();
            return;
        }
        m_Queue.push_back(std::move(picture));
        m_Changed.notify_all();
    }
}

std::shared_ptr<MediaPicture> VideoAssetReader::RecycledPicture()
{
    // Pictures come back to the pool when their last holder lets go (the player may hold one past
    // the reader's end): reusing them spares a large allocation and its page faults per picture.
    std::unique_ptr<MediaPicture> picture;
    {
        std::lock_guard<std::mutex> lock(m_Pool->mutex);
        if (!m_Pool->free.empty())
        {
            picture = std::move(m_Pool->free.back());
            m_Pool->free.pop_back();
        }
    }
    if (picture == nullptr)
        picture = std::make_unique<MediaPicture>();
    // The deleter holds the pool, not the reader, so a picture let go after the reader is
    // destroyed still has a pool to return to.
    return std::shared_ptr<MediaPicture>(picture.release(), [pool = m_Pool](MediaPicture* released) {
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (pool->free.size() < kRecycledPictures)
            pool->free.emplace_back(released);
        else
            delete released;
    });
}

MediaPictureRef VideoAssetReader::CopyNextSample()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Status != kReading)
        return nullptr;
    m_Changed.wait(lock, [this] { return !m_Queue.empty() || m_ThreadDone; });
    // The queue is looked at before the status changes, so pictures decoded before the thread
    // ended are still handed out.
    if (m_Queue.empty())
    {
        m_Status = kCompleted;
        return nullptr;
    }
    MediaPictureRef picture = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_Changed.notify_all();
    return picture;
}

void VideoAssetReader::StopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StopThread = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

void VideoAssetReader::Restart(double seconds)
{
    if (GetStatus() != kReading && GetStatus() != kCompleted)
        return;
    StopThread();
    // The thread is joined by now, so the queue and the decoder can be changed without the lock.
    m_Queue.clear();
    m_Decoder->Seek(seconds);
    m_Status = kUnknown;
    StartReading();
}

void VideoAssetReader::CancelReading()
{
    StopThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.clear();
    if (m_Status == kReading || m_Status == kUnknown)
        m_Status = kCancelled;
}

VideoAssetReader::Status VideoAssetReader::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

#include "Platform/NetKit/NetKitHandshake.h"

#include <algorithm>
#include <cstring>

namespace NetKitHandshake
{
namespace
{
constexpr size_t kMaximumPassword = 255;

template <class T>
void Append(std::vector<uint8_t>& out, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

// Reads values in order after the id byte; every read checks what is left.
class Reader
{
public:
    Reader(const uint8_t* data, size_t length, uint8_t id)
        : m_Data(data), m_Left(length), m_Ok(data != nullptr && length > 0 && data[0] == id)
    {
        Skip(1);
    }
    template <class T>
    Reader& operator>>(T& out)
    {
        if (m_Ok && m_Left >= sizeof(T))
            std::memcpy(&out, m_Data, sizeof(T));
        Skip(sizeof(T));
        return *this;
    }
    Reader& Bytes(std::vector<uint8_t>& out, size_t count)
    {
        if (m_Ok && m_Left >= count)
            out.assign(m_Data, m_Data + count);
        Skip(count);
        return *this;
    }
    bool Ok() const { return m_Ok; }

private:
    void Skip(size_t count)
    {
        if (!m_Ok || m_Left < count)
        {
            m_Ok = false;
            return;
        }
        m_Data += count;
        m_Left -= count;
    }

    const uint8_t* m_Data;
    size_t m_Left;
    bool m_Ok;
};
} // namespace

std::vector<uint8_t> WriteHello(const Hello& hello)
{
    std::vector<uint8_t> out{kHello};
    Append(out, hello.guid);
    const size_t length = std::min(hello.password.size(), kMaximumPassword);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), hello.password.begin(), hello.password.begin() + static_cast<std::ptrdiff_t>(length));
    return out;
}

std::vector<uint8_t> WriteWelcome(const Welcome& welcome)
{
    std::vector<uint8_t> out{kWelcome};
    Append(out, welcome.guid);
    Append(out, welcome.seenHost);
    Append(out, welcome.seenPort);
    return out;
}

std::vector<uint8_t> WriteRefused(uint8_t id)
{
    return {kRefused, id};
}

bool ReadHello(const uint8_t* data, size_t length, Hello& out)
{
    uint8_t passwordLength = 0;
    Reader reader(data, length, kHello);
    reader >> out.guid >> passwordLength;
    return reader.Bytes(out.password, passwordLength).Ok();
}

bool ReadWelcome(const uint8_t* data, size_t length, Welcome& out)
{
    Reader reader(data, length, kWelcome);
    return (reader >> out.guid >> out.seenHost >> out.seenPort).Ok();
}

bool ReadRefused(const uint8_t* data, size_t length, uint8_t& id)
{
    Reader reader(data, length, kRefused);
    return (reader >> id).Ok();
}
} // namespace NetKitHandshake

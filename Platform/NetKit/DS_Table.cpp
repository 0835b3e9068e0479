#include "Platform/NetKit/DS_Table.h"

#include <cstdint>
#include <cstring>

namespace
{
// Reads little-endian values off a byte range; every read checks what is left.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t length) : m_Data(data), m_Left(length) {}

    bool Bytes(void* out, size_t count)
    {
        if (count > m_Left)
            return false;
        if (count != 0)
            std::memcpy(out, m_Data, count);
        m_Data += count;
        m_Left -= count;
        return true;
    }
    template <class T>
    bool Value(T& out)
    {
        return Bytes(&out, sizeof(T));
    }
    size_t Left() const { return m_Left; }

private:
    const uint8_t* m_Data;
    size_t m_Left;
};

template <class T>
void Append(std::vector<uint8_t>& out, T value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Every row takes its id and one flag byte per column at least.
constexpr size_t kLeastRowBytes = sizeof(uint32_t);
} // namespace

void DS_Table::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}

size_t DS_Table::AddColumn(const char* name, ColumnType type)
{
    m_Columns.push_back(Column{name != nullptr ? name : "", type});
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return m_Columns.size() - 1;
}

DS_Table::Row& DS_Table::AddRow(uint32_t rowId)
{
    Row& row = m_Rows.emplace_back();
    row.rowId = rowId;
    row.cells.resize(m_Columns.size());
    return row;
}

void DS_Table::SetNumericCell(Row& row, size_t column, double value)
{
    if (column >= row.cells.size())
        return;
    row.cells[column].isEmpty = false;
    row.cells[column].i = value;
    row.cells[column].c.clear();
}

void DS_Table::SetDataCell(Row& row, size_t column, const void* data, size_t length)
{
    if (column >= row.cells.size())
        return;
    Cell& cell = row.cells[column];
    cell.isEmpty = false;
    cell.c.assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
    cell.i = static_cast<double>(length);
}

size_t DS_Table::GetColumnIndex(const char* name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return i;
    return SIZE_MAX;
}

void DS_Table::Serialize(std::vector<uint8_t>& out) const
{
    out.clear();
    Append(out, static_cast<uint32_t>(m_Columns.size()));
    for (const Column& column : m_Columns)
    {
        const size_t nameLength = column.name.size() < 255 ? column.name.size() : 255;
        out.push_back(column.type);
        out.push_back(static_cast<uint8_t>(nameLength));
        out.insert(out.end(), column.name.begin(), column.name.begin() + static_cast<std::ptrdiff_t>(nameLength));
    }
    Append(out, static_cast<uint32_t>(m_Rows.size()));
    for (const Row& row : m_Rows)
    {
        Append(out, row.rowId);
        for (size_t i = 0; i < m_Columns.size(); ++i)
        {
            const Cell& cell = row.cells[i];
            out.push_back(cell.isEmpty ? 1 : 0);
            if (cell.isEmpty)
                continue;
            if (m_Columns[i].type == NUMERIC)
                Append(out, cell.i);
            else
            {
                Append(out, static_cast<uint32_t>(cell.c.size()));
                out.insert(out.end(), cell.c.begin(), cell.c.end());
            }
        }
    }
}

bool DS_Table::Deserialize(const uint8_t* data, size_t length)
{
    Clear();
    ByteReader reader(data, length);
    uint32_t columnCount = 0;
    if (data == nullptr || !reader.Value(columnCount) || columnCount > kMaximumColumns)
        return false;
    for (uint32_t i = 0; i < columnCount; ++i)
    {
        uint8_t type = 0;
        uint8_t nameLength = 0;
        char name[256] = {};
        if (!reader.Value(type) || type > BINARY || !reader.Value(nameLength) || !reader.Bytes(name, nameLength))
        {
            Clear();
            return false;
        }
        m_Columns.push_back(Column{std::string(name, nameLength), static_cast<ColumnType>(type)});
    }
    uint32_t rowCount = 0;
    if (!reader.Value(rowCount) || rowCount > reader.Left() / (kLeastRowBytes + columnCount))
    {
        Clear();
        return false;
    }
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        uint32_t rowId = 0;
        if (!reader.Value(rowId))
        {
            Clear();
            return false;
        }
        Row& row = AddRow(rowId);
        for (uint32_t c = 0; c < columnCount; ++c)
        {
            uint8_t empty = 1;
            if (!reader.Value(empty))
            {
                Clear();
                return false;
            }
            if (empty != 0)
                continue;
            Cell& cell = row.cells[c];
            cell.isEmpty = false;
            bool read = true;
            if (m_Columns[c].type == NUMERIC)
                read = reader.Value(cell.i);
            else
            {
                uint32_t size = 0;
                read = reader.Value(size) && size <= reader.Left();
                if (read)
                {
                    cell.c.resize(size);
                    read = reader.Bytes(cell.c.data(), size);
                    cell.i = static_cast<double>(size);
                }
            }
            if (!read)
            {
                Clear();
                return false;
            }
        }
    }
    return true;
}

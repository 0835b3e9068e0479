#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A table of rows with typed columns, as the table plug-in sends it. The bytes (all integers
// little-endian):
//   u32 column count; per column: u8 type (0 numeric, 1 string, 2 binary), u8 name length, name bytes;
//   u32 row count; per row: u32 row id, then per column: u8 empty flag (1 empty), and when not empty
//   a numeric cell's 8-byte double or a string or binary cell's u32 length and bytes.
// A cell keeps numbers as a double; a string or binary cell keeps its bytes and their length in the
// numeric field, as the layer reads it.
class DS_Table
{
public:
    enum ColumnType : uint8_t
    {
        NUMERIC = 0,
        STRING = 1,
        BINARY = 2,
    };
    // Bounds on what one table's bytes may announce, so that a hostile table cannot make us allocate
    // without limit: the bytes must hold what the counts claim.
    static constexpr uint32_t kMaximumColumns = 256;

    struct Cell
    {
        bool isEmpty = true;
        double i = 0.0; // the number, or the byte count of c
        std::vector<char> c;
    };
    struct Row
    {
        uint32_t rowId = 0;
        std::vector<Cell> cells;
    };
    struct Column
    {
        std::string name;
        ColumnType type = NUMERIC;
    };

    void Clear();
    size_t AddColumn(const char* name, ColumnType type);
    // A row of empty cells, one per column.
    Row& AddRow(uint32_t rowId);
    void SetNumericCell(Row& row, size_t column, double value);
    void SetDataCell(Row& row, size_t column, const void* data, size_t length);

    const std::vector<Column>& GetColumns() const { return m_Columns; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    size_t GetColumnIndex(const char* name) const; // SIZE_MAX when absent

    void Serialize(std::vector<uint8_t>& out) const;
    // Replaces the contents; false (and the table empty) on bytes that end early, name an unknown
    // type or announce more than they hold.
    bool Deserialize(const uint8_t* data, size_t length);

private:
    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};

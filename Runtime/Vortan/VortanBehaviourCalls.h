#pragma once

// Shared by the behaviour's files: the text of a possibly null script name.
inline const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

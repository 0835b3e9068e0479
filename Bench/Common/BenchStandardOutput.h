#pragma once

#include <unistd.h>

#include <cstdio>

// The player's controller announces its life cycle on standard output, which is the benchmark's
// report: while it starts and stops, standard output goes to standard error.
class StandardOutputToError
{
public:
    StandardOutputToError()
    {
        std::fflush(stdout);
        m_Saved = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~StandardOutputToError()
    {
        std::fflush(stdout);
        if (m_Saved >= 0)
        {
            dup2(m_Saved, STDOUT_FILENO);
            close(m_Saved);
        }
    }
    StandardOutputToError(const StandardOutputToError&) = delete;
    StandardOutputToError& operator=(const StandardOutputToError&) = delete;

private:
    int m_Saved = -1;
};

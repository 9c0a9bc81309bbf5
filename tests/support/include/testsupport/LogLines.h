#pragma once
// The messages of the program's log lines in a captured standard output,
// each followed by a line feed: a test of what a unit logs compares the
// message, not the time, process id and colour around it.

#include <string>

namespace testsupport {

// The message of every line of `console` that has the log line's form and,
// when `problemsOnly`, is an error, warning or alert; other text is left out.
inline std::string logMessages(const std::string& console, bool problemsOnly = false)
{
    static const std::string kEnd = "\33[39m\n";
    std::string messages;
    std::size_t at = 0;
    while (at < console.size()) {
        const std::size_t end = console.find(kEnd, at);
        if (end == std::string::npos)
            break;
        const std::string line = console.substr(at, end - at);
        at = end + kEnd.size();
        if (problemsOnly && line.rfind("\33[31mERROR[", 0) != 0 && line.rfind("\33[33mWARN[", 0) != 0 &&
            line.rfind("\33[33mALERT[", 0) != 0)
            continue;
        // "...[function:line][General]: message": the category closes the prefix.
        for (const std::string category : {"][General]: ", "][UDF]: "}) {
            const std::size_t mark = line.find(category);
            if (mark != std::string::npos) {
                messages += line.substr(mark + category.size());
                messages += '\n';
                break;
            }
        }
    }
    return messages;
}

// What a unit reported as going wrong: its errors, warnings and alerts.
inline std::string loggedProblems(const std::string& console)
{
    return logMessages(console, true);
}

} // namespace testsupport

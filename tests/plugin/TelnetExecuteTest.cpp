// The shell command runner: output kept whole, in order and unchanged.
#include "tests/plugin/PluginFixture.h"

namespace {

class TelnetExecute : public PluginFixture
{
};

TEST_F(TelnetExecute, ResultIsTheRawOutput)
{
    std::string big;
    // The same text that seq 0 19999 prints, one number and newline per line, for the "large
    // output" case.
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i) + "\n";
    const struct
    {
        const char *what;
        std::string line;
        std::string expected;
    } cases[] = {
        {"no output", "getTelnetExecute?true", ""},
        {"no command", "getTelnetExecute", ""},
        {"pieces in order", "getTelnetExecute?printf 'a'; sleep 0.2; printf 'b\\n'; sleep 0.1; printf 'c'",
         "ab\nc"},
        {"bytes unchanged", "getTelnetExecute?printf '\\344\\001<&>\\r\\n'", "\xe4\x01<&>\r\n"},
        {"large output", "getTelnetExecute?seq 0 19999", big},
        {"exit code is not reported", "getTelnetExecute?echo out; exit 3", "out\n"},
        {"another keyword inside runs nothing else", "getTelnetExecute?echo getImageInfo", "getImageInfo\n"},
        {"options are not percent-decoded", "getTelnetExecute?echo a%20b", "a%20b\n"},
        {"runs in the receiver's root", "getTelnetExecute?ls tmp/quillhavenConfig", "tmp/quillhavenConfig\n"},
    };
    // Each case is its own plugin call in the same fixture folder. The "runs in the receiver's
    // root" case finds the command file that run wrote, so the command must run with the root as
    // its working folder and before that file is removed.
    for (const auto &c : cases)
        EXPECT_EQ(run(c.line), c.expected) << c.what;
}

TEST_F(TelnetExecute, ErrorOutputIsCollectedToo)
{
    EXPECT_EQ(run("getTelnetExecute?echo oops >&2"), "oops\n");
}

TEST_F(TelnetExecute, CommandThatCannotStartGivesItsMessageOnly)
{
    const std::string result = run("getTelnetExecute?/no/such/program");
    EXPECT_NE(result.find("/no/such/program"), std::string::npos) << result;
    // The message of a command that cannot start is the whole result: no XML document with the
    // header is wrapped around it.
    EXPECT_EQ(result.find("<?xml"), std::string::npos);
}

} // namespace

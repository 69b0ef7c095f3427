#pragma once
// Runs the plugin against a temporary folder that stands for the receiver's file system.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

class PluginFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the firmware's data set (format in plugin/firmware/HostFirmware.h).
    void dataSet(const std::string &text);
    // Writes the command file, runs plugin_exec and returns the result file's bytes; checks that the
    // entry returned 0, wrote the result file and removed the command file.
    std::string run(const std::string &commandFile);

    void writeFile(const std::string &receiverPath, const std::string &bytes);
    std::string readFile(const std::string &receiverPath) const;
    std::filesystem::path hostPath(const std::string &receiverPath) const;

    std::filesystem::path root;
};

inline const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

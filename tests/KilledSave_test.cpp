// A save killed at random moments: the log then holds its old content or its new one, whole.
// SPDX-License-Identifier: MIT
#include "TempFiles.h"

#include "platform/storage/FileIO.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

namespace {

using platform::storage::files::replace_content;
using testfiles::names_in;
using testfiles::read_bytes;

// A log of `records` lines marked with `mark`: the two contents differ in every line and in
// length, so no mix or cut of them matches either.
std::string large_log(char mark, int records) {
    std::string text = "TimeStamp,X_Val,Y_Val,Temp\n";
    text.reserve(static_cast<std::size_t>(records) * 48);
    for (int i = 0; i < records; ++i)
        text += "2024_03_05_09_07_02," + std::to_string(i) + "," + std::string(12, mark) + ",23,[mm/m]\n";
    return text;
}

// The seed of the kill moments: fixed, so a failure can be run again; LM_KILL_SEED picks another.
unsigned kill_seed() {
    const char* text = std::getenv("LM_KILL_SEED");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20240305u;
}

TEST(KilledSave, TheLogHoldsTheOldOrTheNewContentWhole) {
    constexpr int kKills = 50;
    const auto time_bound = std::chrono::seconds(60); // ends the run early on a very slow disk
    const unsigned seed = kill_seed();
    std::cout << "kill moments from seed " << seed << " (LM_KILL_SEED)" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    // The saves report each leftover they remove; here that is expected, so it stays in a list.
    platform::testing::ScopedTestLog log_lines;
    testfiles::TempFolder folder;
    const auto log = folder / "Tarvolk-G_Log.csv";
    const std::string first = large_log('a', 90000);
    const std::string second = large_log('b', 70000);
    testfiles::write_bytes(log, first);

    // One save's length sets the range of the kill moments, so they fall anywhere in a save.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_FALSE(replace_content(log, second).in_place) << "the atomic path is the one under test";
    replace_content(log, first);
    const auto one_save =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 2;
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, 3 * std::max<long>(one_save.count(), 1000));

    int kills = 0, mid_save = 0;
    const auto run_started = std::chrono::steady_clock::now();
    for (; kills < kKills && std::chrono::steady_clock::now() - run_started < time_bound; ++kills) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(3);
            ::close(ready[1]);
            // Saves back to back, so nearly every moment is inside one.
            for (unsigned n = 0;; ++n) {
                try {
                    replace_content(log, n % 2 == 0 ? second : first);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        ::close(ready[1]);
        char byte;
        const bool child_ready = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        const long wait_us = moment(random);
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(child_ready);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;

        if (names_in(folder.path()).size() > 1)
            ++mid_save; // killed between creating its temporary file and the rename
        const std::string content = read_bytes(log);
        ASSERT_TRUE(content == first || content == second)
            << "kill " << kills + 1 << " after " << wait_us << " us (seed " << seed << "): " << content.size()
            << " bytes, neither the " << first.size() << " nor the " << second.size() << " of a whole save";
    }
    std::cout << kills << " kills, " << mid_save << " of them with a temporary file in flight" << std::endl;

    // What the killed saves left is gone after the next one.
    replace_content(log, second);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Tarvolk-G_Log.csv"});
    EXPECT_EQ(read_bytes(log), second);
}

} // namespace

/*
 * Plays one scripted visit to the real tickora binary on the demo stock file, printing the
 * caller's screen after each step. Only the launch and exit code are checked, so a wrong screen
 * fails nothing.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "support/door_files.h"
#include "support/door_session.h"

TEST(GameScratch, Runs) {
  DoorSession door;
  std::ifstream f(std::string(TICKORA_SOURCE_DIR) + "/demo/stock.dat", std::ios::binary);
  std::stringstream ss; ss << f.rdbuf();
  door.writeFile("stock.dat", ss.str());
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  ASSERT_TRUE(door.start(launch));
  door.pump(1.5);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  // With no Users.Dat written, the caller is a new investor: one Enter passes the welcome screen,
  // the next the new-account box.
  door.sendToCaller("\r");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  door.sendToCaller("\r");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  door.sendToCaller("b");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  // Stock 3, 10 shares, then 0 to leave the buying dialogue so the next key reaches the menu.
  door.sendToCaller("3\r10\r0\r");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  door.sendToCaller("f");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  door.sendToCaller("w");
  door.pump(1);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  door.sendToCaller("q");
  door.pump(2);
  printf("%s\n---\n", door.callerScreenDump().c_str());
  // An unreadable stock file, for one, would be logged here.
  printf("%s\n", door.readFile("VANTORY.ERR").c_str());
  EXPECT_EQ(door.waitForExit(10), 0);
}

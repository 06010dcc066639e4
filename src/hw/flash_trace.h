// The flash trace log: enter/leave lines of the flash commands, written to a
// text file when the level allows. Level -1 switches it off entirely: no
// call touches the file system then.
#pragma once

extern int DBGLEVELFLASH;               // threshold; -1: off
extern const char* dbgflashfilename;    // "dbgflash.txt"

// 0 at once when off; 5 (after " File open error! \n") when the file cannot
// be opened for appending; 0 otherwise. A null name means dbgflashfilename.
int dbgflashopen(const char* name);
// -1 when off; 0 without writing when the level is above dbglevel.
int dbgflash(int dbglevel, const char* str);
int dbgflashclose(void);

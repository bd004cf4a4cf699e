#pragma once

struct XLSFunctionInfo {
    const char *Name;   // nullptr: no worksheet function of this number
    int ArgCount;       // fixed number of arguments; -1 when variable
};

// Function numbers 0 to 360; nullptr outside. Number 255 calls an add-in
// function whose name is its first argument.
const XLSFunctionInfo *XLSFunction(int number);

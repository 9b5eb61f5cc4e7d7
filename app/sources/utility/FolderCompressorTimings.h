#pragma once

// How long the archiver commands may run. Every command (compress, extract, list)
// waits up to waitCount slices of waitSliceMs for the archiver to end and kills
// it when it is still running after the last one.
struct FolderCompressorTimings
{
    int waitSliceMs = 30000;
    int waitCount = 6;
};

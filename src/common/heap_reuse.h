#pragma once
// How the program's heap gives memory back to the system.
//
// Qt's PDF writer compresses every page it finishes through two buffers of
// 16 MiB that it takes and frees at once. With glibc's own adaptive
// thresholds those blocks come from the top of the heap, and freeing them
// gives the top back to the system, so the next page grows the heap again and
// faults its memory in anew: on a report of 180 pages that took as long as
// everything else the printing does. The program therefore fixes the
// thresholds at the highest values glibc would adapt to by itself: blocks up
// to 32 MiB come from the heap, and the heap's top goes back to the system
// once more than 64 MiB of it lies free.
//
// Called once at the start, before anything of size is allocated.
void KeepFreedMemoryForReuse();

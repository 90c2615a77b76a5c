// The record manager's one entry, for code that links librecmgr.so directly (its tests and
// benchmark). The library's users bind it by name instead (renkit/RECMGR.h).
#pragma once

#include "platform/recmgr/recmgr.h"

#ifdef __cplusplus
extern "C" {
#endif

// Performs operation OP (recmgr.h) and returns its status; see recmgr.h for what each
// operation reads and writes.
int16_t RECCALL(int16_t op, char* pos_block, char* data_buf, uint32_t* data_len, char* key_buf,
                int16_t key_len, int16_t key_no);

#ifdef __cplusplus
}
#endif

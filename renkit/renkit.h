// The common library: every routine and shared variable the programs call, gathered
// from the library's modules. Programs include this header only.
#pragma once

#include "renkit/RECMGR.h"     // record manager binding, master file creation
#include "renkit/RECLAYOUT.h"  // record layouts as tables of fields
#include "renkit/ZZ-ADR.h"     // address name master record access
#include "renkit/ZZ-NEN.h"     // era name master record access
#include "renkit/ZZ-TRH.h"     // partner master record access
#include "renkit/SUB000.h"  // character classes, message and job lines, confirmations, number text
#include "renkit/SUB001.h"  // numeric and code field editors
#include "renkit/SUB002.h"  // text field editors, input-method placement
#include "renkit/SUB003.h"  // console window set-up, lines, boxes, super- and subscripts
#include "renkit/SUB004.h"  // key buffer, ESC scan, input-method switch
#include "renkit/SUB005.h"  // the window's close button
#include "renkit/SUB101.h"  // printing
#include "renkit/SUB201.h"  // equation solvers and the arc tangent

// Module SUB002 of the common library (declarations follow as the module is written).
#pragma once

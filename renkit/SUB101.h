// Module SUB101 of the common library (declarations follow as the module is written).
#pragma once

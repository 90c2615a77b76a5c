// Module ZZ-ADR of the common library (declarations follow as the module is written).
#pragma once

// Script API bindings: the shell's services table.
#include "Runtime/Bindings/BindingServices.h"

BindingServices& GetBindingServices()
{
    static BindingServices s_Services;
    return s_Services;
}

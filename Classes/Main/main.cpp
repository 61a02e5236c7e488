// The player executable.
#include "Classes/VeltoAppController.h"

int main(int argc, char** argv)
{
    return VeltoMain(argc, argv);
}

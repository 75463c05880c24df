// Stands in for a browser the user has open: run under the browser's name, with whatever
// the browser is given on its command line, it waits until it is ended.
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}

/*
 * Runs a command through eConsoleAppContainer, appends every output chunk it delivers to output,
 * and closes the window with accept when the process ends, after which getData returns the
 * collected text.
 */
#include "plugin/getTelnetExecute.h"

getTelnetExecute::getTelnetExecute(eString command) : eWindow(1)
{
    container = std::make_unique<eConsoleAppContainer>(command);
    container->dataAvail.connect(sigc::mem_fun(*this, &getTelnetExecute::wget_DataAvail));
    container->appClosed.connect(sigc::mem_fun(*this, &getTelnetExecute::wget_Closed));
}

getTelnetExecute::~getTelnetExecute() = default;

void getTelnetExecute::wget_DataAvail(eString data)
{
    output += data;
}

void getTelnetExecute::wget_Closed(int)
{
    accept();
}

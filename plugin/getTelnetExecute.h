#pragma once
#include "plugin/firmware/eConsoleAppContainer.h"

#include <memory>

// Runs one command line on the receiver and collects all its output; its window shows nothing.
class getTelnetExecute : public eWindow, public virtual sigc::trackable
{
public:
    explicit getTelnetExecute(eString command);
    ~getTelnetExecute() override;

    void wget_DataAvail(eString data);
    void wget_Closed(int code);
    eString getData() const { return output; }

private:
    eString output;
    std::unique_ptr<eConsoleAppContainer> container;
};

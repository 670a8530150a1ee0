// The start of the service layer's tables, in the order they depend on each
// other: mutexes, semaphores, message memory, timers, mailboxes, queues. The
// task table comes after, on its own (TASK_vSetTable, TASK_Init), since the
// unit, the tests and the tools each choose theirs.
#pragma once

void LSVC_vInitServiceTables();

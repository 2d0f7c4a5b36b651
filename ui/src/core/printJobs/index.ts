export * from './receiptSettings';
export * from './records';
export * from './printJobsApi';
export * from './agentReports';
export * from './printAgent';
export * from './startPrintAgent';
export * from './printFlows';
export * from './desktopPrintAgent';

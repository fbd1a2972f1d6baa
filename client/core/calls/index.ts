// Calls without the page: the one-to-one state machine, pushed signals as its events, records and timer text, and the group call logic.
export * from './machine';
export * from './signals';
export * from './record';
export * from './group';

// One-to-one calls without the page: the state machine, pushed signals as its events, records and timer text.
export * from './machine';
export * from './signals';
export * from './record';

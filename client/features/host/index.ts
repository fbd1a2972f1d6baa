export * from './bridge';
export * from './commands';
export * from './shell';

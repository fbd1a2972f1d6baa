export * from './bridge';
export * from './commands';
export * from './shell';
export * from './ocr';
export * from './screenshot';

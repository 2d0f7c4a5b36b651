export { ShiftPage } from './ShiftPage';

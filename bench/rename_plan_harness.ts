// Bundled by the planning benchmark and added to a blank page: the multi-rename tool's planning.
export { planRenames } from '../web/src/rename/plan';

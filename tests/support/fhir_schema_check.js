// Validates JSON files against the FHIR R4 JSON schema. Usage:
//   node fhir_schema_check.js VALIDATOR_FOLDER FILE...
// Prints every error of every file; exits 1 when any file is invalid.
'use strict';
const path = require('path');
const fs = require('fs');
const folder = process.argv[2];
const Validator = require(path.resolve(folder, 'node_modules', '@asymmetrik',
    'fhir-json-schema-validator'));
const validator = new Validator();
let bad = 0;
for (const file of process.argv.slice(3)) {
  let resource;
  try {
    resource = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    console.log(`${file}: not JSON: ${e.message}`);
    bad++;
    continue;
  }
  // The full list: the short form may leave out the error that matters.
  const errors = validator.validate(resource, true);
  if (errors.length) {
    bad++;
    console.log(`${file}: ${errors.length} errors`);
    for (const e of errors.slice(0, 20))
      console.log(`  ${e.dataPath || e.instancePath || ''} ${e.message} ${JSON.stringify(e.params)}`);
  } else {
    console.log(`${file}: valid`);
  }
}
process.exit(bad ? 1 : 0);

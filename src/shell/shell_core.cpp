/*
 * Builds the French error text that names an unknown command.
 */
#include "shell/shell.h"

namespace qel::shell {

std::string unknown_command_error(std::string_view name) {
  return "Commande inconnue : " + std::string(name);
}

}  // namespace qel::shell
